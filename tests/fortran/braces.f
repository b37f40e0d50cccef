* Braces inside character constants are text.
      PROGRAM BRACES
      INTEGER I
      DO I = 1, 2                   { a remark
        WRITE(*,*) '{x}', I, "}{"
        WRITE(*,*) 'it''s {ok}'     { another remark
      END DO
      END

C CR LF line ends stay CR LF.
      PROGRAM CRLF
      INTEGER I, S
      S = 0
      DO I = 1, 3 { r
        S = S + I
      END DO
      WRITE(*,*) S
      END

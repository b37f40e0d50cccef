* A small program with block loops, as looplab reads it.
      PROGRAM SAMPLE
      INTEGER I, J, N
      REAL A(10,10), S
      N = 10
      DO I = 1, N                      { fill the matrix
        DO J = 1, N
          A(I,J) = 1.0 / REAL(I + J - 1)
        END DO
      END DO
      S = 0.0
      DO 10 I = 1, N
        S = S + A(I,I)
   10 CONTINUE
      do while (s .gt. 1.0)
        s = s / 2.0
      enddo
      WRITE(*,20) S
   20 FORMAT(1X, F10.6)
      END

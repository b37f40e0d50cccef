* Nested block loops in several routines, with labels already in use.
      PROGRAM NESTED
      INTEGER I, J, K, N, S
      REAL A(3,3)
      N = 3
      S = 0
      DO I = 1, N                     { outer loop
        DO J = 1, N
          A(I,J) = REAL(I*10 + J)
          S = S + I*J
        END DO
      END DO
      WRITE(*,1) S
    1 FORMAT('SUM ', I6)
      do k = 1, n
         write(*,2) (a(k,j), j = 1, n)
      enddo
    2 format(3F8.1)
      K = 0
      DO WHILE (K .LT. 5)
        K = K + 2
      END DO
      WRITE(*,*) 'K', K
      CALL TRI(4)
      CALL TRI(2)
      WRITE(*,*) ISUM(10), JSUM(3)
      END
C A routine of its own: numbering starts again here.
      SUBROUTINE TRI(M)
      INTEGER M, I, J, L
      L = 0
      DO I = 1, M
        DO J = 1, I
          DO 10 L = L, L
   10     CONTINUE
          L = L + 1
        ENDDO
      ENDDO
      WRITE(*,3) M, L
    3 FORMAT('TRI', 2I4)
      END
      FUNCTION ISUM(N)
      INTEGER N, I
      ISUM = 0
      DO I = 1, N
        ISUM = ISUM + I
      END DO
      END
      INTEGER FUNCTION JSUM(N)
      INTEGER N, I, J
      JSUM = 0
      DO I = 1, N
        DO J = I, N
          JSUM = JSUM + J
        END DO
      END DO
      END

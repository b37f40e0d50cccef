C Loop forms that stay block loops, mixed with loops that are converted.
      PROGRAM FORMS
      INTEGER I, J, K, N, S
      N = 4
      S = 0
C A bare DO ended by EXIT, around a converted loop.
      K = 0
      DO
        K = K + 1
        DO I = 1, K
          S = S + I
        END DO
        IF (K .GE. N) EXIT
      END DO
      WRITE(*,*) 'BARE', S
C A block DO with a label of its own, the target of a jump.
      S = 0
      I = 0
   90 DO J = 1, 3
        S = S + J
      END DO
      I = I + 1
      IF (I .LT. 2) GO TO 90
      WRITE(*,*) 'LABELLED BLOCK', S
C Named constructs around and inside converted loops.
      S = 0
      outer: do i = 1, n
        do j = 1, n
          inner: do k = 1, n
            if (k .gt. j) cycle outer
            s = s + 1
          end do inner
        end do
      end do outer
      WRITE(*,*) 'NAMED', S
C Classic labelled loops sharing a terminal, inside a converted loop.
      S = 0
      DO I = 1, N
        DO 20 J = 1, N
        DO 20, K = 1, J
          S = S + K
   20   CONTINUE
      END DO
      WRITE(*,*) 'SHARED', S
C A labelled END DO of a converted loop, jumped to.
      S = 0
      DO I = 1, 10
        IF (MOD(I, 2) .EQ. 0) GO TO 30
        S = S + I
   30 END DO
      WRITE(*,*) 'JUMP', S
C A labelled loop ended by a labelled END DO.
      S = 0
      DO 40 I = 1, 5
        DO J = 1, I
          S = S + 1
        END DO
   40 END DO
      WRITE(*,*) 'LABELLED END', S
      END

C Every loop form that --f77 writes in Fortran 77 form: DO WHILE, DO with
C no control left by EXIT, CYCLE and EXIT with and without names, in a
C logical IF and an IF block, labelled loops with shared terminals and
C terminals that are no CONTINUE, continued conditions, ! comments.
      PROGRAM EXITS
      INTEGER I, J, K, N, M
      N = 0
      I = 0
      DO WHILE (I .LT. 5)
         I = I + 1
         IF (I .EQ. 2) CYCLE
         N = N + I
      END DO
      WRITE(*,*) 'WHILE', N
      DO
         N = N - 1
         IF (N .LT. 3) EXIT
      END DO
      WRITE(*,*) 'BARE', N
      outer: DO J = 1, 3
        inner: DO K = 1, 3
            IF (K .EQ. 2) CYCLE outer
            IF (J .EQ. 3) EXIT outer
            N = N + J*K ! add
         END DO inner
      END DO outer
      WRITE(*,*) 'NAMED', N, J
      DO 10 I = 1, 4
         IF (I .EQ. 2) CYCLE
         N = N + 1
   10 N = N * 2
      WRITE(*,*) 'TERMINAL', N
      DO 20 I = 1, 3
      DO 20 K = 1, 3
         IF (K .EQ. 2) EXIT
         N = N + 100
   20 N = N + 1
      WRITE(*,*) 'SHARED', N
      M = 0
      DO 30, WHILE (M .LT. 10 .AND.
     +              N .GT. 0 .AND.
     +              I .GT. 0)
         M = M + 1
         IF (MOD(M, 3) .EQ. 0) THEN
            CYCLE
         END IF
         IF (M .GT. 7 .OR.
     +       N .LT. 0) EXIT
   30 N = N - M
      WRITE(*,*) 'CONTINUED', N, M
! a comment line
      DO I = 1, 3
         DO WHILE (J .GT. 0)
            J = J - 1
            IF (J .EQ. 1) EXIT
         END DO
   40 END DO
      WRITE(*,*) 'LABELLED END', J, I
      END

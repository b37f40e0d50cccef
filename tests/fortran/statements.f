C Statements read as a compiler reads fixed form: what begins with DO is
C a loop only when it is one, and loops in every spelling are converted.
      PROGRAM STMTS
      INTEGER I, J, K, S, DO, DOI, DO10I, ENDDO, FUNCTIONAL
      INTEGER DOWHILE(3), SUBROUTINES(2)
      S = 0
C Assignments that begin with DO, ENDDO, FUNCTION and SUBROUTINE.
      DO = 5
      DO I = 7
      DO 10 I = 2
      DOWHILE(2) = 4
      ENDDO = 3
      FUNCTIONAL = 1
      SUBROUTINES(1) = 0
      WRITE(*,*) 'ASSIGN', DO, DOI, DO10I, DOWHILE(2), ENDDO, FUNCTIONAL
C Loops in every spelling.
      DOI=1,3
        S = S + I
      END  DO
      do, j=1,2
        S = S + J
      END	DO
      K = 0
      DOWHILE(K.LT.3)
        K = K + 1
      ENDDO
      D O I = 1, 2
        S = S + 10
      E N D D O
      WRITE(*,*) 'SPELLINGS', S, K
C Statements continued over lines, comment lines among them.
      DO I = 1
C     the loop control goes on
     &, 3
        S = S + I
      END
     &DO
      DO
     &5 I=1,3
        S = S + 100
    5 CONTINUE
      WRITE(*,*) 'CONTINUED', S
C Columns as a compiler reads them.
     0S = S + 1
      DO 2 0 I = 1, 2
        DO J = 1, 2
          S = S + 1000
        END DO
  2 0 CONTINUE
      WRITE(*,*) 'COLUMNS', S
C Statements behind a semicolon.
      K = 0; DO I = 1, 3
        K = K + I; END DO
      DO J = 1, 2; K = K + J; ENDDO
      WRITE(*,*) 'SEMICOLONS', K
!     a bang comment { braces
      ! an indented one { too
C Hollerith constants hold braces.
      WRITE(*,30)
   30 FORMAT(1X, 5H{SET}, 2H!{)
C A long comment line is one line, however long: ----------------------------------------------------------------------------------------------------      DO I = 1, N
      END

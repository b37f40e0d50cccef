C TAB-formatted source: a TAB stands for columns 1 to 6.
	PROGRAM TABS
	INTEGER I, J, S
	S = 0
	DO I = 1, 4
	  DO J = 1, I
	    S = S + J
	  END DO
	END DO
	WRITE(*,10) S
10	FORMAT(I5)
	DO I = 1, 2
	  S = S -
	1   I
	ENDDO
	WRITE(*,10) S
	END

      DO I = 1, N { x
   20 END DO
*c

* A (I AJ10.6)
      E and
C terminalND
s that are no CONTntinu !3
mme   I)
   1*,*) '
      outer: 1, 3
  outer: 1, 3
  outer: 1, 3

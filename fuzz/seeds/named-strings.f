      outer: do i=1,n
      do 10, j=1,n
   10 continue
      end do outer
      WRITE(*,*) '{', "}{" ! it's {x

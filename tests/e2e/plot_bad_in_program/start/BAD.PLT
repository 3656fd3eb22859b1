Beam
Free Space
  14.175
 0.0
 710 
 181 
   0  10  20  30

10 ' BENT: Kestrom's word bent along a moving wave, in changing colours; a key stops it
20 MODE 0:BORDER 0:INK 0,0
30 DIM c(15):FOR i=1 TO 15:READ c(i):NEXT
40 DATA 6,15,24,25,26,17,8,2,11,20,23,14,5,4,3
50 t$="KESTROM":n=LEN(t$):DIM r(n)
60 PEN 15:LOCATE 5,24:PRINT "press a key";
70 f=0
80 WHILE INKEY$=""
90 f=f+1
100 FOR i=1 TO 15:INK i,c(1+(i+f) MOD 15):NEXT
110 FOR i=1 TO n
120 y=12+INT(7*SIN((f+i*2)/4))
130 IF r(i)>0 AND r(i)<>y THEN LOCATE 3+i*2,r(i):PRINT " ";
140 PEN 1+(i MOD 14):LOCATE 3+i*2,y:PRINT MID$(t$,i,1);:r(i)=y
150 NEXT
160 CALL &BD19
170 WEND
180 MODE 1:INK 0,1:INK 1,24:INK 2,20:INK 3,6:PEN 1
190 PRINT "BENT: a demo on Kestrom's built-in disc":PRINT
200 PRINT "T  Bent talks (BENTTALK.BAS)"
210 PRINT "B  bend again"
220 PRINT "Q  quit"
230 k$=UPPER$(INKEY$):IF k$="" THEN 230
240 IF k$="T" THEN RUN "BENTTALK.BAS"
250 IF k$="B" THEN RUN
260 IF k$<>"Q" THEN 230
270 END

10 ' DISC: the menu of Kestrom's built-in disc; lists the disc's programs and runs the chosen one
20 ' A program joins the menu with one more DATA line before the "*" line
30 MODE 1:BORDER 1:INK 0,1:INK 1,24:INK 2,20:INK 3,6
40 RESTORE 500:n=0
50 READ a$,b$:IF a$<>"*" THEN n=n+1:GOTO 50
60 DIM f$(n),d$(n):RESTORE 500
70 FOR i=1 TO n:READ f$(i),d$(i):NEXT
100 CLS:PEN 2:LOCATE 12,2:PRINT "KESTROM DISC MENU"
110 FOR i=1 TO n
120 PEN 3:LOCATE 3,3+i*2:PRINT CHR$(48+i);
130 PEN 1:LOCATE 6,3+i*2:PRINT f$(i);TAB(20);d$(i)
140 NEXT
150 PEN 3:LOCATE 3,5+n*2:PRINT "C";:PEN 1:LOCATE 6,5+n*2:PRINT "the disc's catalogue"
160 PEN 2:LOCATE 3,23:PRINT "Press a number or C";
170 k$=UPPER$(INKEY$):IF k$="" THEN 170
180 IF k$="C" THEN 300
190 k=VAL(k$):IF k<1 OR k>n THEN 170
200 MODE 1:PRINT "RUN";CHR$(34);f$(k);CHR$(34)
210 RUN f$(k)
300 CLS:CAT:PRINT:PRINT "Press a key";
310 WHILE INKEY$="":WEND
320 GOTO 100
500 ' The disc's programs: file name and what it is; "*" ends the list
510 DATA "AMSBACK.BIN","a brick wall"
520 DATA "*",""

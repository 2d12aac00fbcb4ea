10 ' BENTTALK: Bent says a few words through two sound routines in machine code
20 MEMORY &8FFF
30 LOAD "SPEECH2.BIN":LOAD "SPEECH3.BIN"
40 MODE 1:BORDER 1:INK 0,1:INK 1,24:INK 2,20:INK 3,6
50 PEN 2:LOCATE 15,2:PRINT "BENT TALKS":PEN 1
60 RESTORE 200:y=5
70 READ w$,s:IF w$="*" THEN 120
80 LOCATE 4,y:PRINT w$:y=y+2
90 IF s=2 THEN CALL &9000 ELSE CALL &9100
100 FOR d=1 TO 600:NEXT
110 GOTO 70
120 PEN 3:LOCATE 4,22:PRINT "Press a key for the Bent demo"
130 WHILE INKEY$="":WEND
140 RUN "BENT.BAS"
200 ' The words and the routine that says each: 2 for SPEECH2.BIN, 3 for SPEECH3.BIN
210 DATA "Hello",2,"I am Bent",3,"Kestrom's own demo",3,"Goodbye",2,"*",0

@echo off
rem GAME.BAT: the DOS stand-in for the game, run inside DOSBox by dbox.exe.
rem It plays the game's part of a session with DOS's own means: it reads the track
rem text and the race CFG file that GRIDLOG patched, and saves the results under the name
rem given as its first argument (the name GRIDLOG announced). DOS makes that name
rem upper case: abcr07g5.stn reaches the game directory as ABCR07G5.STN. The results
rem file is the track text followed by the race CFG file, so the package shows what the
rem game read. Without a name it saves nothing, like a driver who left without saving.
echo GRIDLOG DOS stand-in
type TRACKS\OVAL\OVAL.TXT
if "%1"=="" goto nothing
copy /b TRACKS\OVAL\OVAL.TXT+RACE.CFG %1
echo Results saved as %1
goto end
:nothing
echo No results saved
:end

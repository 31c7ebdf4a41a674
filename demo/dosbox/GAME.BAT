@echo off
rem GAME.BAT: the DOS stand-in for the game, run inside DOSBox by dbox.exe (dbox.cfg holds
rem game=GAME.BAT). It plays the game's part of a session with DOS's own means. Its command
rem line is GRIDLOG's run parameters: the event's track, then the name to save the results
rem under (the name GRIDLOG announced), e.g. OVAL abcr07g5.stn. It shows the track text that
rem GRIDLOG installed and saves, as the results file, that track text followed by the race
rem CFG file that GRIDLOG patched, so the package shows what the game read. DOS makes the
rem name upper case: abcr07g5.stn reaches the game directory as ABCR07G5.STN. Without a
rem name it saves nothing, like a driver who left without saving.
echo GRIDLOG DOS stand-in
if "%1"=="" goto notrack
type TRACKS\%1\%1.TXT
if "%2"=="" goto nothing
copy /b TRACKS\%1\%1.TXT+RACE.CFG %2
echo Results saved as %2
goto end
:notrack
echo Usage: GAME.BAT TRACK [RESULTS]
:nothing
echo No results saved
:end

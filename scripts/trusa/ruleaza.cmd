@echo off
rem The Windows tests on this machine, from the kit's folder: run as Administrator on a throwaway
rem Windows 10/11 machine (real Windows), or by scripts/trusa_wine.sh in a fresh Wine prefix.
rem   ruleaza.cmd            every program, in full
rem   ruleaza.cmd repede     the programs and cases that CI runs from the kit (see trusa_wine.sh)
rem Installs what the tests need (the time zone they are written for, on real Windows), runs each
rem program, removes what it installed and writes raport.txt beside itself: each program's result
rem and the summary. Exit status 0 when every program passed, 1 otherwise.
setlocal EnableExtensions EnableDelayedExpansion
cd /d "%~dp0"
set "TRUSA=%~dp0"
set "RAPORT=%TRUSA%raport.txt"
set "REZULTATE=%TRUSA%rezultate"
set "MOD=%~1"
if exist "%REZULTATE%" rmdir /s /q "%REZULTATE%"
mkdir "%REZULTATE%"

rem Wine keeps a key of its own; real Windows has none.
set SUBWINE=0
reg query "HKLM\Software\Wine" >nul 2>&1 && set SUBWINE=1
rem The port-owner tests run the fake agent from the kit, not from the build's folder.
set "VIDOVURODORE_AGENT_FALS=%TRUSA%programe\nubrisk-tray.exe"

echo Trusa vidovurodore > "%RAPORT%"
echo data: %DATE% %TIME% >> "%RAPORT%"
if "%SUBWINE%"=="1" (echo masina: Wine >> "%RAPORT%") else (ver >> "%RAPORT%")
echo mod: %MOD% >> "%RAPORT%"
echo. >> "%RAPORT%"

rem What the tests need: local offsets are tested in Bucharest's zone. Real Windows takes it from
rem the machine's setting, which is put back at the end; Wine makes each program's zone from the
rem Unix TZ that wine was started with (scripts/trusa_wine.sh sets it).
set "ZONA_VECHE="
if "%SUBWINE%"=="0" (
  for /f "delims=" %%z in ('tzutil /g') do set "ZONA_VECHE=%%z"
  tzutil /s "GTB Standard Time"
)

set /a PROGRAME=0
set /a ESUATE=0
if /i "%MOD%"=="repede" (
  call :ruleaza actualizare_test
  call :ruleaza publica_test
  call :ruleaza vidovurodore_test "--gtest_filter=Programe.Versiune*:IdentitateaInterogarii.*"
) else (
  call :ruleaza platforma_test
  call :ruleaza actualizare_test
  call :ruleaza fereastra_test
  call :ruleaza vidovurodore_test
  call :ruleaza publica_test
  call :ruleaza_cu_proxy proxy_agent_test
  if "%SUBWINE%"=="0" call :ca_sistemul
)

rem What was installed goes.
if defined ZONA_VECHE tzutil /s "%ZONA_VECHE%"

echo. >> "%RAPORT%"
echo REZUMAT: %PROGRAME% programe, %ESUATE% esuate >> "%RAPORT%"
type "%RAPORT%"
if %ESUATE% gtr 0 exit /b 1
exit /b 0

rem One program: its output in rezultate\<name>.txt, its verdict and gtest's summary in the report.
:ruleaza
set /a PROGRAME+=1
"%TRUSA%programe\%~1.exe" %~2 > "%REZULTATE%\%~1.txt" 2>&1
set COD=!ERRORLEVEL!
call :noteaza "%~1" !COD!
exit /b 0

rem The agent's client with the machine's proxy at a closed port.
:ruleaza_cu_proxy
set "http_proxy=http://127.0.0.1:9"
call :ruleaza %1
set "http_proxy="
exit /b 0

rem The version query as the service runs it: the system account, with nobody logged on to the
rem query's identity. A task of the Task Scheduler runs sistem.cmd as SYSTEM; its work folder is
rem in the kit, which Users may read, as they may read the agent's folder.
:ca_sistemul
set /a PROGRAME+=1
set "GATA=%REZULTATE%\ca-sistemul.cod"
schtasks /create /tn VidovurodoreTrusa /ru SYSTEM /sc once /st 00:00 /f /tr "\"%TRUSA%sistem.cmd\"" > "%REZULTATE%\schtasks.txt" 2>&1
schtasks /run /tn VidovurodoreTrusa >> "%REZULTATE%\schtasks.txt" 2>&1
set /a ASTEPTAT=0
:asteapta_sistemul
if exist "%GATA%" goto sistemul_gata
if %ASTEPTAT% geq 300 goto sistemul_gata
ping -n 2 127.0.0.1 > nul
set /a ASTEPTAT+=1
goto asteapta_sistemul
:sistemul_gata
schtasks /delete /tn VidovurodoreTrusa /f >> "%REZULTATE%\schtasks.txt" 2>&1
set COD=1
if exist "%GATA%" set /p COD=<"%GATA%"
call :noteaza "vidovurodore_test ca sistemul" %COD%
exit /b 0

:noteaza
if "%~2"=="0" (
  echo REUSIT  %~1 >> "%RAPORT%"
) else (
  set /a ESUATE+=1
  echo ESUAT   %~1 ^(cod %~2^) >> "%RAPORT%"
)
set "IESIRE=%REZULTATE%\%~1.txt"
if "%~1"=="vidovurodore_test ca sistemul" set "IESIRE=%REZULTATE%\ca-sistemul.txt"
if not exist "%IESIRE%" exit /b 0
rem GoogleTest's summary lines, read by cmd itself (Wine's findstr takes one string alone).
for /f "usebackq delims=" %%l in ("%IESIRE%") do (
  set "LINIE=%%l"
  set "INCEPUT=!LINIE:~0,12!"
  if "!INCEPUT!"=="[  PASSED  ]" echo %%l>> "%RAPORT%"
  if "!INCEPUT!"=="[  SKIPPED ]" echo %%l>> "%RAPORT%"
  if "!INCEPUT!"=="[  FAILED  ]" echo %%l>> "%RAPORT%"
)
exit /b 0

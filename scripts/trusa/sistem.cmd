@echo off
rem Run by ruleaza.cmd through the Task Scheduler as the system account: the version query's tests
rem as the service runs the query. Its work folder is in the kit, which Users may read.
setlocal EnableExtensions EnableDelayedExpansion
cd /d "%~dp0"
set "REZULTATE=%~dp0rezultate"
set "LUCRU=%~dp0lucru-sistem"
if exist "%LUCRU%" rmdir /s /q "%LUCRU%"
mkdir "%LUCRU%"
set "TEMP=%LUCRU%"
set "TMP=%LUCRU%"
set VIDOVURODORE_CA_SISTEMUL=1
"%~dp0programe\vidovurodore_test.exe" "--gtest_filter=Programe.Versiune*:IdentitateaInterogarii.*" > "%REZULTATE%\ca-sistemul.txt" 2>&1
set COD=!ERRORLEVEL!
rmdir /s /q "%LUCRU%"
> "%REZULTATE%\ca-sistemul.cod" echo !COD!

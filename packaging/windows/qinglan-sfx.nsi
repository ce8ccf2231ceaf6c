; SPDX-License-Identifier: MIT
; The Windows installer: per user, no administrator rights, into %LOCALAPPDATA%\Programs\qinglan-sfx, a folder the
; user may write to, because the program writes its audio library and 配置.ini beside itself.
; tools/build-windows.sh runs: makensis -DVERSION=1.0.0 -DPROGRAM=qinglan-sfx.exe -DREADME=readme.txt -DOUTFILE=x.exe
; The uninstaller keeps the user's 配置.ini unless they say to remove it; a silent uninstall (/S) keeps it.
; Neither runs while the board runs (its mutex, Local\qinglan-sfx-board): a box asks to close it, and a silent run
; ends with status 2 instead.
; A 64-bit installer, as the program is: it also runs where Windows (or Wine) has no 32-bit part.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!ifndef VERSION | PROGRAM | README | OUTFILE
!error "define VERSION, PROGRAM, README and OUTFILE (see tools/build-windows.sh)"
!endif

!define APP_NAME "青岚音效"
!define APP_FILE "qinglan-sfx.exe"
!define SETTINGS_FILE "配置.ini"
!define LIBRARY_FILE "bass.dll"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\qinglan-sfx"
; The mutex a running board holds for the session (app/win32).
!define BOARD_MUTEX "Local\qinglan-sfx-board"
; The studio's addresses, as app/contact_info.h has them.
!define PUBLISHER "青岚工作室"
!define ABOUT_URL "https://qinglan-studio.example/portal/"
!define HELP_URL "https://qinglan-studio.example/download/"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\qinglan-sfx"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=2052 "FileDescription" "${APP_NAME} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "MIT"

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_FILE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

; Waits while the board runs: a box asks to close it (retry or cancel); silently, or on cancel, the run ends with
; status 2. The board holds its mutex as long as it runs.
!macro REFUSE_WHILE_BOARD_RUNS un
Function ${un}refuseWhileBoardRuns
    ${Do}
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${BOARD_MUTEX}") p .r0' ; SYNCHRONIZE
        ${If} $0 P= 0
            ${Break}
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r0)'
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(BoardRunning)" /SD IDCANCEL IDRETRY again
        SetErrorLevel 2
        Quit
        again:
    ${Loop}
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_BOARD_RUNS ""
!insertmacro REFUSE_WHILE_BOARD_RUNS "un."

Function .onInit
    Call refuseWhileBoardRuns
FunctionEnd

Function un.onInit
    Call un.refuseWhileBoardRuns
FunctionEnd

; An upgrade: the audio library that the older program wrote beside itself goes, so the new program writes its own.
; Ours is told by the export every build of it has, asked of Windows' loader without running the file's code
; (DONT_RESOLVE_DLL_REFERENCES); a bass.dll of another maker that the user put there stays.
Function removeOwnLibrary
    ${IfNot} ${FileExists} "$INSTDIR\${LIBRARY_FILE}"
        Return
    ${EndIf}
    System::Call 'kernel32::LoadLibraryExW(w "$INSTDIR\${LIBRARY_FILE}", p 0, i 0x1) p .r0'
    ${If} $0 P= 0
        Return
    ${EndIf}
    System::Call 'kernel32::GetProcAddress(p r0, m "qlaudio_live_streams") p .r1'
    System::Call 'kernel32::FreeLibrary(p r0)'
    ${If} $1 P<> 0
        SetFileAttributes "$INSTDIR\${LIBRARY_FILE}" NORMAL
        Delete "$INSTDIR\${LIBRARY_FILE}"
    ${EndIf}
FunctionEnd

Section
    SetOutPath "$INSTDIR"
    Call removeOwnLibrary
    File "/oname=${APP_FILE}" "${PROGRAM}"
    File "/oname=readme.txt" "${README}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The current user's Start menu: this installer asks for no rights beyond the user's.
    CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_FILE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_FILE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${ABOUT_URL}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HELP_URL}"
    ; In KiB, as Apps & features reads it: the folder as installed.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    ; The program may have written its library beside itself; it goes with the program.
    Delete "$INSTDIR\${APP_FILE}"
    Delete "$INSTDIR\${LIBRARY_FILE}"
    Delete "$INSTDIR\readme.txt"
    ${If} ${FileExists} "$INSTDIR\${SETTINGS_FILE}"
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveSettings)" /SD IDNO IDNO keep_settings
        Delete "$INSTDIR\${SETTINGS_FILE}"
        keep_settings:
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    ; Only an empty folder goes: the settings file kept, or anything else the user put there, keeps it.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

LangString BoardRunning 2052 "${APP_NAME}正在运行。请先退出它（托盘图标菜单中的“退出”，或关闭窗口），再点“重试”。"
LangString BoardRunning 1033 "${APP_NAME} is running. Quit it first (退出 in its tray menu, or close its window), then choose Retry."
LangString RemoveSettings 2052 "是否也删除您的设置（${SETTINGS_FILE}：所选的输出设备、自定义音效和快捷键等）？$\r$\n选“否”则保留，重新安装后照旧使用。"
LangString RemoveSettings 1033 "Also delete your settings (${SETTINGS_FILE}: the output you picked, your own sounds and shortcuts)?$\r$\nChoose No to keep them for a later install."

; The installer of Corvane and Vantrel for 64-bit Windows 10 and 11, made by
; scripts/windows/make-release.sh, which passes:
;   VERSION  the release, a.b.c.d           STAGE    the folder of files to install
;   FILES    its File and Delete lines      OUTFILE  the installer to write
; Command line: /S silent; /WORKDIR=PATH the programs' work folder (default: the
; installation folder); /D=PATH the installation folder, last and unquoted, as NSIS wants it.
; Per machine, so it asks for administrator rights. This file is UTF-8 (with the mark,
; so makensis reads the Bulgarian right however it is called).

!ifndef VERSION | STAGE | FILES | OUTFILE
  !error "define VERSION, STAGE, FILES and OUTFILE (see scripts/windows/make-release.sh)"
!endif

; A 64-bit installer for 64-bit programs: it starts only where they run, and no WOW64
; redirection of files or registry stands between it and where it writes.
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${FILES}"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvane"

Name "Corvane ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Corvane"
BrandingText "Corvane ${VERSION}"

Var WorkDir
; 1 once the work folder is the user's own choice (the command line's, the last
; installation's, or picked on its page); until then it follows the installation folder.
Var WorkDirChosen
Var PrevDir

!define MUI_ICON "${__FILEDIR__}/app.ico"
!define MUI_UNICON "${__FILEDIR__}/app.ico"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE InstDirLeave
!insertmacro MUI_PAGE_DIRECTORY

; The work folder: the programs open Tarvel.FDB and the report templates in the folder they
; start in, which is the shortcuts' "Start in". Nothing is written there, so no space is asked.
!define MUI_PAGE_HEADER_TEXT "Работна папка"
!define MUI_PAGE_HEADER_SUBTEXT "Папката с базата данни и шаблоните на кантората."
!define MUI_DIRECTORYPAGE_TEXT_TOP "Corvane и Vantrel отварят базата данни Tarvel.FDB и шаблоните на справките (файловете .fr3) в папката, в която се стартират. Преките пътища в менюто „Старт“ ще ги стартират в папката по-долу. Инсталаторът не записва нищо в нея."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Работна папка"
!define MUI_DIRECTORYPAGE_VARIABLE $WorkDir
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!define MUI_PAGE_CUSTOMFUNCTION_PRE WorkDirPre
!define MUI_PAGE_CUSTOMFUNCTION_SHOW WorkDirShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE WorkDirLeave
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Bulgarian"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=${LANG_BULGARIAN} "ProductName" "Corvane"
VIAddVersionKey /LANG=${LANG_BULGARIAN} "FileDescription" "Инсталиране на Corvane ${VERSION}"
VIAddVersionKey /LANG=${LANG_BULGARIAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_BULGARIAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_BULGARIAN} "LegalCopyright" ""

Function .onInit
  SetRegView 64
  SetShellVarContext all
  ; A new version goes where the last one is, with its work folder, unless told otherwise.
  ReadRegStr $PrevDir HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $PrevDir != ""
  ${AndIf} $INSTDIR == "$PROGRAMFILES64\Corvane"
    StrCpy $INSTDIR $PrevDir
  ${EndIf}
  StrCpy $WorkDirChosen 0
  ReadRegStr $WorkDir HKLM "${UNINST_KEY}" "WorkFolder"
  ; One that was the installation folder followed it, and follows it again if it moves.
  ${If} $WorkDir == $PrevDir
    StrCpy $WorkDir ""
  ${EndIf}
  ${If} $WorkDir != ""
    StrCpy $WorkDirChosen 1
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/WORKDIR=" $1
  ${IfNot} ${Errors}
    ; A full path only: a relative one would depend on where the installer was started.
    StrCpy $2 $1 2 1
    StrCpy $3 $1 2
    ${If} $2 != ":\"
    ${AndIf} $3 != "\\"
      MessageBox MB_ICONSTOP "/WORKDIR иска пълен път до папка, например /WORKDIR=D:\Кантора, а не „$1“." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $WorkDir $1
    StrCpy $WorkDirChosen 1
  ${EndIf}
FunctionEnd

Function InstDirLeave
  ${If} $WorkDirChosen != 1
    StrCpy $WorkDir $INSTDIR
  ${EndIf}
FunctionEnd

Function WorkDirPre
  ${If} $WorkDir == ""
    StrCpy $WorkDir $INSTDIR
  ${EndIf}
FunctionEnd

; The page's lines on space required and free are about installing, not about this folder.
Function WorkDirShow
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $1 $0 1023
  ShowWindow $1 ${SW_HIDE}
  GetDlgItem $1 $0 1024
  ShowWindow $1 ${SW_HIDE}
FunctionEnd

Function WorkDirLeave
  GetInstDirError $0
  ${If} $0 == 1
    MessageBox MB_ICONEXCLAMATION "„$WorkDir“ не е път до папка."
    Abort
  ${EndIf}
  ${If} $WorkDir != $INSTDIR
    StrCpy $WorkDirChosen 1
  ${EndIf}
FunctionEnd

Section
  ; The last installation is removed by its own uninstaller, which knows its files: none of
  ; an older version stays behind unknown to this one's uninstaller. With _?= it runs in
  ; place and waits, and leaves itself for us to delete.
  ${If} $PrevDir != ""
  ${AndIf} ${FileExists} "$PrevDir\uninstall.exe"
    DetailPrint "Премахване на инсталацията в $PrevDir"
    ExecWait '"$PrevDir\uninstall.exe" /S _?=$PrevDir'
    Delete "$PrevDir\uninstall.exe"
    RMDir "$PrevDir"
  ${EndIf}
  ${If} $WorkDir == ""
    StrCpy $WorkDir $INSTDIR
  ${EndIf}

  !insertmacro CORVANE_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Corvane"
  ; CreateShortcut's "Start in" is $OUTDIR; set by hand, as SetOutPath would make the folder.
  StrCpy $OUTDIR $WorkDir
  CreateShortcut "$SMPROGRAMS\Corvane\Corvane.lnk" "$INSTDIR\Corvane.exe" "" "$INSTDIR\Corvane.exe" 0 \
    SW_SHOWNORMAL "" "Конзола за преминаване към евро"
  CreateShortcut "$SMPROGRAMS\Corvane\Vantrel.lnk" "$INSTDIR\Vantrel.exe" "" "$INSTDIR\Vantrel.exe" 0 \
    SW_SHOWNORMAL "" "Дневник на преминаването към евро"
  SetOutPath "$INSTDIR"

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Corvane"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Corvane.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINST_KEY}" "WorkFolder" "$WorkDir"
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" ${INSTALLED_SIZE_KB}
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Exactly what was installed, by name: the folders go only if empty, so the office's
; database, templates and backups in a work folder that is the installation folder stay.
Section Uninstall
  !insertmacro CORVANE_UNINSTALL_FILES
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Corvane\Corvane.lnk"
  Delete "$SMPROGRAMS\Corvane\Vantrel.lnk"
  RMDir "$SMPROGRAMS\Corvane"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd

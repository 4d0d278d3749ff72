; Per-user installer for Quorel on Windows, made by scripts/build-windows.sh:
;   makensis -DVERSION=<version> -DSOURCE=<installed files> -DOUTFILE=<setup.exe> quorel.nsi
; Quorel keeps config.xml beside quorel.exe, so it goes into the user's own
; programs folder, which the user can write, and needs no administrator.
; The uninstaller removes only what was installed: styles the user added
; stay, with their folders, and so does config.xml (the styles chosen for
; each document) unless asked: /REMOVECONFIG when silent, a question otherwise.
; A 64-bit installer for a 64-bit program; wine64 runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define APP "Quorel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorel"
!define CLASSES "Software\Classes"

; The uninstaller's list of the shipped styles and samples.
!tempfile SHIPPED
!system '"${__FILEDIR__}/shipped-files.sh" "${SOURCE}" "${SHIPPED}"' = 0

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quorel"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}\quorel.exe"
  File "${SOURCE}\quorel.com"
  File "${SOURCE}\README.md"
  SetOutPath "$INSTDIR\styles"
  File /r "${SOURCE}\styles\*"
  SetOutPath "$INSTDIR\samples"
  File "${SOURCE}\samples\sample.rst"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quorel"
  CreateShortcut "$SMPROGRAMS\Quorel\Quorel.lnk" "$INSTDIR\quorel.exe" "--config" "$INSTDIR\quorel.exe" 0
  CreateShortcut "$SMPROGRAMS\Quorel\Uninstall Quorel.lnk" "$INSTDIR\uninstall.exe"

  ; "Open with" for .rst files, and two verbs in their context menu.
  WriteRegStr HKCU "${CLASSES}\Applications\quorel.exe" "FriendlyAppName" "Quorel"
  WriteRegStr HKCU "${CLASSES}\Applications\quorel.exe\SupportedTypes" ".rst" ""
  WriteRegStr HKCU "${CLASSES}\Applications\quorel.exe\shell\open\command" "" '"$INSTDIR\quorel.exe" --config "%1"'
  WriteRegStr HKCU "${CLASSES}\.rst\OpenWithList\quorel.exe" "" ""
  WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.rst\shell\Quorel.pdf" "MUIVerb" "Convert to PDF"
  WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.rst\shell\Quorel.pdf\command" "" '"$INSTDIR\quorel.exe" --pdf "%1"'
  WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.rst\shell\Quorel.html" "MUIVerb" "Convert to HTML"
  WriteRegStr HKCU "${CLASSES}\SystemFileAssociations\.rst\shell\Quorel.html\command" "" '"$INSTDIR\quorel.exe" --html "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\quorel.exe"
  Delete "$INSTDIR\quorel.com"
  Delete "$INSTDIR\README.md"
!include "${SHIPPED}"
!delfile "${SHIPPED}"
  Delete "$INSTDIR\.config.xml.lock"

  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVECONFIG" $1
  ${IfNot} ${Errors}
    Delete "$INSTDIR\config.xml"
  ${ElseIfNot} ${Silent}
  ${AndIf} ${FileExists} "$INSTDIR\config.xml"
    MessageBox MB_YESNO|MB_DEFBUTTON2 "Also remove config.xml, the styles Quorel remembers for your documents?" IDNO keep
    Delete "$INSTDIR\config.xml"
    keep:
  ${EndIf}

  Delete "$INSTDIR\uninstall.exe"
  ; Stays while config.xml is kept in it.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Quorel\Quorel.lnk"
  Delete "$SMPROGRAMS\Quorel\Uninstall Quorel.lnk"
  RMDir "$SMPROGRAMS\Quorel"
  DeleteRegKey HKCU "${CLASSES}\Applications\quorel.exe"
  DeleteRegKey HKCU "${CLASSES}\.rst\OpenWithList\quorel.exe"
  DeleteRegKey HKCU "${CLASSES}\SystemFileAssociations\.rst\shell\Quorel.pdf"
  DeleteRegKey HKCU "${CLASSES}\SystemFileAssociations\.rst\shell\Quorel.html"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

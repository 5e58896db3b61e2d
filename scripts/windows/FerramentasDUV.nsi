; The suite's setup program for Windows (NSIS 3), made by
; scripts/windows/installer.sh, which gives:
;   VERSION  the suite's version     STAGE  the folder of what is installed
;   OUTFILE  the setup program       FILES  the list of what it installs, for
;                                           the uninstaller (files.nsh)
; A 64-bit setup program, like the programs it installs.
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "Ferramentas DUV"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FerramentasDUV"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalação das ${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${STAGE}\..\FerramentasDUV.ico"
!define MUI_UNICON "${STAGE}\..\FerramentasDUV.ico"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Section "Programas"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\Desinstalar.exe"
    WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"

    ; The Start menu of every user: the programs are installed for all.
    SetShellVarContext all
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Inventário DUV.lnk" "$INSTDIR\DUV_Inventario.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Visualizador DUV.lnk" "$INSTDIR\DUVViewer.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Reparador de tabelas DUV.lnk" "$INSTDIR\RecuperaTabelas.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Corrige CRLF.lnk" "$INSTDIR\CRLF.exe"

    ; The system's list of programs.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\DUV_Inventario.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the setup program installed, file by file, and nothing else:
; the inventory tool's data lives in each user's folder and stays.
Section "Uninstall"
    !include "${FILES}"
    Delete "$INSTDIR\Desinstalar.exe"
    RMDir "$INSTDIR"

    SetShellVarContext all
    Delete "$SMPROGRAMS\${PRODUCT}\Inventário DUV.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Visualizador DUV.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Reparador de tabelas DUV.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Corrige CRLF.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\${PRODUCT}"
SectionEnd

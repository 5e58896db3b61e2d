; The suite's setup program for Windows (NSIS 3), made by
; scripts/windows/installer.sh, which gives:
;   VERSION  the suite's version     STAGE  the folder of what is installed
;   OUTFILE  the setup program       FILES  the list of what it installs, for
;                                           the uninstaller (files.nsh)
;   PROGRAMS  the suite's programs (programs.nsh): the macros RUNNING_PROGRAMS
;             (each program's RUNNING_PROGRAM), CREATE_SHORTCUTS and
;             REMOVE_SHORTCUTS (the Start menu's, one per program with a title)
; A 64-bit setup program, like the programs it installs.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Ferramentas DUV"
; The maker, as the programs' version blocks name it.
!define PUBLISHER "Ferramentas DUV"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FerramentasDUV"
!include "${PROGRAMS}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "Software\${PRODUCT}" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file that cannot be written stops the installation (Repetir/Cancelar):
; never an installation with some files of another version.
AllowSkipFiles off
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalação das ${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${STAGE}\..\FerramentasDUV.ico"
!define MUI_UNICON "${STAGE}\..\FerramentasDUV.ico"
; Leaving (Cancelar, Escape, the close button) asks first, on every page.
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The suite's name is plural ("as Ferramentas DUV"): every text of the pages
; above that composes with it, in place of the language file's singular.
!define MUI_TEXT_WELCOME_INFO_TITLE "Bem-vindo ao Instalador das $(^NameDA)"
!define MUI_TEXT_WELCOME_INFO_TEXT "O instalador guiará você durante a instalação das $(^NameDA).$\r$\n$\r$\nAntes de começar a instalação, feche os programas das ${PRODUCT} que estiverem abertos.$\r$\n$\r$\n$_CLICK"
!define MUI_TEXT_DIRECTORY_SUBTITLE "Escolha a pasta na qual instalar as $(^NameDA)."
!define MUI_TEXT_INSTALLING_SUBTITLE "Por favor espere enquanto as $(^NameDA) estão sendo instaladas."
!define MUI_TEXT_FINISH_INFO_TITLE "Completando a instalação das $(^NameDA)"
!define MUI_TEXT_FINISH_INFO_TEXT "As $(^NameDA) foram instaladas no seu computador.$\r$\n$\r$\nClique em Concluir para fechar o instalador."
!define MUI_TEXT_FINISH_INFO_REBOOT "Seu computador deve ser reiniciado para completar a instalação das $(^NameDA). Você quer reiniciar agora?"
!define MUI_TEXT_ABORTWARNING "Você tem certeza que quer sair da Instalação das $(^Name)?"
!define MUI_UNTEXT_CONFIRM_TITLE "Desinstalar as $(^NameDA)"
!define MUI_UNTEXT_CONFIRM_SUBTITLE "Remover as $(^NameDA) do seu computador."
!define MUI_UNTEXT_UNINSTALLING_SUBTITLE "Por favor espere enquanto as $(^NameDA) estão sendo desinstaladas."
!define MUI_UNTEXT_ABORTWARNING "Você tem certeza que quer sair da Desinstalação das $(^Name)?"
!insertmacro MUI_LANGUAGE "PortugueseBR"
LangString ^SetupCaption ${LANG_PORTUGUESEBR} "Instalação das $(^Name)"
LangString ^UninstallCaption ${LANG_PORTUGUESEBR} "Desinstalação das $(^Name)"
LangString ^DirText ${LANG_PORTUGUESEBR} "As $(^NameDA) serão instaladas na pasta a seguir. Para instalar em uma pasta diferente, clique em Procurar e selecione outra pasta. $_CLICK"
LangString ^DirBrowseText ${LANG_PORTUGUESEBR} "Selecione a pasta para instalar as $(^NameDA):"
LangString ^UninstallingText ${LANG_PORTUGUESEBR} "As $(^NameDA) serão desinstaladas da pasta a seguir. $_CLICK"

; The suite's programs that run from $INSTDIR: none of their files can be
; replaced or removed while one runs. A running program is one whose
; executable cannot be opened for writing (Windows, and Wine, keep an
; executable shut while it runs).
!macro RUNNING_PROGRAM EXE
    ${If} ${FileExists} "$INSTDIR\${EXE}"
        ClearErrors
        FileOpen $R1 "$INSTDIR\${EXE}" a
        ${If} ${Errors}
            StrCpy $R0 "$R0$\r$\n    ${EXE}"
        ${Else}
            FileClose $R1
        ${EndIf}
    ${EndIf}
!macroend

; UN: "" for the setup program, "un." for the uninstaller; DOING: what waits.
!macro CLOSE_RUNNING_PROGRAMS UN DOING
; Asks to close the suite's running programs until none runs (Repetir) or
; stops the ${DOING} (Cancelar, and in silent mode) before anything changed.
Function ${UN}CloseRunningPrograms
    Push $R0
    Push $R1
  again:
    StrCpy $R0 ""
    !insertmacro RUNNING_PROGRAMS
    ${If} $R0 == ""
        Pop $R1
        Pop $R0
        Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Estes programas das ${PRODUCT} estão abertos:$\r$\n$R0$\r$\n$\r$\nFeche-os e clique em Repetir para continuar a ${DOING}, ou em Cancelar para pará-la sem mudar nada." \
        /SD IDCANCEL IDRETRY again
    DetailPrint "A ${DOING} parou: há programas das ${PRODUCT} abertos."
    Pop $R1
    Pop $R0
    Abort
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_PROGRAMS "" "instalação"
!insertmacro CLOSE_RUNNING_PROGRAMS "un." "desinstalação"

; One file the uninstaller removes; the first that stays is kept in $R9.
!macro REMOVE_FILE FILE
    ClearErrors
    Delete "${FILE}"
    ${If} ${Errors}
    ${AndIf} $R9 == ""
        StrCpy $R9 "${FILE}"
    ${EndIf}
!macroend

Section "Programas"
    Call CloseRunningPrograms
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\Desinstalar.exe"
    WriteRegStr HKLM "Software\${PRODUCT}" "InstallDir" "$INSTDIR"

    ; The Start menu of every user: the programs are installed for all.
    SetShellVarContext all
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    !insertmacro CREATE_SHORTCUTS

    ; The system's list of programs.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\DUV_Inventario.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Removes what the setup program installed, file by file, and nothing else:
; the inventory tool's data lives in each user's folder and stays. A file
; that cannot be removed stops it there, saying so: the program list entry,
; the shortcuts and the uninstaller stay for another try.
Section "Uninstall"
    Call un.CloseRunningPrograms
    StrCpy $R9 ""
    !include "${FILES}"
    ${If} $R9 != ""
        DetailPrint "Não foi possível remover $R9"
        MessageBox MB_OK|MB_ICONSTOP \
            "Não foi possível remover todos os arquivos das ${PRODUCT} de $INSTDIR (entre eles $R9): algum programa ainda os usa.$\r$\n$\r$\nFeche-o e desinstale de novo; as ${PRODUCT} continuam na lista de programas." \
            /SD IDOK
        Abort
    ${EndIf}
    Delete "$INSTDIR\Desinstalar.exe"
    RMDir "$INSTDIR"

    SetShellVarContext all
    !insertmacro REMOVE_SHORTCUTS
    RMDir "$SMPROGRAMS\${PRODUCT}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\${PRODUCT}"
SectionEnd

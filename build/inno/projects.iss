; Windows installer of Velmora Projects: the tool, callable as `projects` from any prompt,
; and the GUI beside it, where the tool looks for it. Built from the repository root by
;   iscc build\inno\projects.iss
; into dist\velmoraprojects-x64.exe.

#define AppName "Velmora Projects"
#define AppVersion "1.0.0"

[Setup]
AppId={{026185D0-8539-4E4C-A760-B89B21695319}
AppName={#AppName}
AppVersion={#AppVersion}
AppPublisher={#AppName}
VersionInfoVersion={#AppVersion}
; Paths below are relative to the repository root.
SourceDir=..\..
OutputDir=dist
OutputBaseFilename=velmoraprojects-x64
SetupIconFile=projects.ico
DefaultDirName={autopf}\{#AppName}
DefaultGroupName={#AppName}
DisableProgramGroupPage=yes
ArchitecturesAllowed=x64
ArchitecturesInstallIn64BitMode=x64
; A per-user install needs no elevation, so `projects install` can run it silently.
PrivilegesRequired=lowest
PrivilegesRequiredOverridesAllowed=dialog
ChangesEnvironment=yes
UninstallDisplayIcon={app}\velmora-projects.exe
Compression=lzma2
SolidCompression=yes
WizardStyle=modern

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked

[Files]
Source: "dist\velmora-projects.exe"; DestDir: "{app}"; Flags: ignoreversion
; The name users type; a copy rather than a link, which Windows prompts cannot follow.
Source: "dist\velmora-projects.exe"; DestDir: "{app}"; DestName: "projects.exe"; Flags: ignoreversion
Source: "dist\projects"; DestDir: "{app}"; Flags: ignoreversion skipifsourcedoesntexist
Source: "dist\gui\*"; DestDir: "{app}"; Flags: ignoreversion recursesubdirs createallsubdirs skipifsourcedoesntexist
Source: "projects.ico"; DestDir: "{app}"; Flags: ignoreversion

[Icons]
Name: "{group}\{#AppName}"; Filename: "{app}\velmora-projects.exe"; Parameters: "gui"; IconFilename: "{app}\projects.ico"
Name: "{autodesktop}\{#AppName}"; Filename: "{app}\velmora-projects.exe"; Parameters: "gui"; IconFilename: "{app}\projects.ico"; Tasks: desktopicon

[Registry]
Root: HKCU; Subkey: "Environment"; ValueType: expandsz; ValueName: "Path"; ValueData: "{olddata};{app}"; Check: NeedsAddPath(ExpandConstant('{app}'))

[Code]
// True where the folder is not yet on the user's search path.
function NeedsAddPath(Folder: string): Boolean;
var
  Current: string;
begin
  if not RegQueryStringValue(HKEY_CURRENT_USER, 'Environment', 'Path', Current) then
  begin
    Result := True;
    exit;
  end;
  Result := Pos(';' + Uppercase(Folder) + ';', ';' + Uppercase(Current) + ';') = 0;
end;

' Creates every class of one edition's library by its ProgID, as a late-bound host does, and checks what
' each answers without the host's rack. Usage: cscript create_objects.vbs <edition: 11, 10 or 8>
' Prints "all checks passed" only when every check held (Wine's cscript exits with 0 even after an
' unhandled script error, so the exit code alone proves nothing).
Option Explicit
On Error Resume Next

Const E_FAIL = &H80004005
Const CANT_CREATE = 429     ' no such class
Const NO_AUTOMATION = 430   ' the class exists but has no dispatch interface

Dim failures, checks
failures = 0
checks = 0

Function Show(value)
    If VarType(value) = vbString Then
        Show = """" & value & """"
    Else
        Show = Hex(value)
    End If
End Function

Sub Check(what, actual, expected)
    checks = checks + 1
    If actual <> expected Then
        WScript.Echo "FAIL " & what & ": got " & Show(actual) & ", expected " & Show(expected)
        failures = failures + 1
    End If
End Sub

Dim edition
edition = ""
If WScript.Arguments.Count > 0 Then edition = WScript.Arguments(0)
Check "edition argument given", Len(edition) > 0, True

Dim name, obj, progId
For Each progId In Array("Orrin.RecoveryDlg", "Orrin.RecoveryDlg.1", "Orrin.RecoveryWizard", _
                         "Orrin.RecoveryWizard.1", "Orrin.RecoveryAddDlg", "Orrin.RecoveryAddDlg.1")
    Set obj = Nothing
    Err.Clear
    Set obj = CreateObject(progId)
    Check "create " & progId, Err.Number, 0
    Err.Clear
    obj.DoModal
    Check progId & ".DoModal without a rack", Err.Number, E_FAIL
Next

For Each progId In Array("Orrin.ScenarioProperties", "Orrin.ScenarioProperties.1")
    Set obj = Nothing
    Err.Clear
    Set obj = CreateObject(progId)
    Check "create " & progId, Err.Number, 0
    Err.Clear
    obj.DoModal Nothing, "scenarios.wkz", "Pop-up"
    Check progId & ".DoModal without a rack", Err.Number, E_FAIL
Next

' Plain storage reached by name.
Set obj = CreateObject("Orrin.RecoveryWizard")
Err.Clear
obj.ScenarioName = "Crash"
Check "RecoveryWizard.ScenarioName put", Err.Number, 0
Check "RecoveryWizard.ScenarioName get", obj.ScenarioName, "Crash"

' Classes without a dispatch interface are registered and created, but refuse late binding.
Dim plain
plain = Array("Orrin.RecoveryPP", "Orrin.RecoveryPPSpecifier")
If edition = "8" Then plain = Array("Orrin.RecoveryPP", "Orrin.RecoveryPPSpecifier", "Orrin.MendpaneAddin")
For Each progId In plain
    Set obj = Nothing
    Err.Clear
    Set obj = CreateObject(progId)
    Check "create " & progId, Err.Number, NO_AUTOMATION
Next

If edition <> "8" Then
    Err.Clear
    Set obj = CreateObject("Orrin.MendpaneAddin")
    Check "only edition 8 has the add-in", Err.Number, CANT_CREATE
End If

Set obj = Nothing
If failures = 0 Then
    WScript.Echo "all checks passed (" & checks & ")"
    WScript.Quit 0
End If
WScript.Quit 1

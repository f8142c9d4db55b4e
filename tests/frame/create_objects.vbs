' Creates every class of one edition's library by its ProgID, as a late-bound host does, and checks what
' each answers without the host's rack. Usage: cscript create_objects.vbs <edition: 11, 10 or 8>
' Prints "all checks passed" only when every check held (Wine's cscript exits with 0 even after an
' unhandled script error, so the exit code alone proves nothing).
'
' The script runs under On Error Resume Next, so that a step which raises goes on to its check instead of
' ending the script. A statement that raises is skipped, though: every step that can raise stands alone and
' is followed by CheckError or CheckValue, which look at Err first, so no error passes unseen and no check is
' skipped with the statement that raised.
Option Explicit
On Error Resume Next

Const E_FAIL = &H80004005
Const CANT_CREATE = 429     ' no such class
Const NO_AUTOMATION = 430   ' the class exists but has no dispatch interface

Dim failures, checks
failures = 0
checks = 0

' The value as a failure shows it; never raises (a value Hex cannot take shows its type).
Function Show(value)
    On Error Resume Next
    Show = TypeName(value)
    Select Case VarType(value)
    Case vbString
        Show = """" & value & """"
    Case vbEmpty, vbNull, vbObject, vbDataObject
    Case Else
        Show = Hex(value)
    End Select
End Function

Sub Fail(what, detail)
    WScript.Echo "FAIL " & what & ": " & detail
    failures = failures + 1
End Sub

' The step before ended with the error number expected (0: none). Clears Err for the next step.
Sub CheckError(what, expected)
    Dim raised, description
    raised = Err.Number
    description = Err.Description
    Err.Clear
    checks = checks + 1
    If raised <> expected Then Fail what, "got error " & Hex(raised) & " " & description & ", expected " & Hex(expected)
End Sub

' The step before read actual without raising, and actual is the expected value. Clears Err for the next step.
Sub CheckValue(what, actual, expected)
    Dim raised, description, same
    raised = Err.Number
    description = Err.Description
    ' A comparison that raises here must not end this check unseen.
    On Error Resume Next
    Err.Clear
    checks = checks + 1
    If raised <> 0 Then
        Fail what, "raised " & Hex(raised) & " " & description
    Else
        ' A value that cannot be compared (an object, Null) is no match.
        same = False
        same = (actual = expected)
        If Err.Number <> 0 Or IsNull(same) Then same = False
        Err.Clear
        If Not same Then Fail what, "got " & Show(actual) & ", expected " & Show(expected)
    End If
End Sub

Dim edition
edition = ""
If WScript.Arguments.Count > 0 Then edition = WScript.Arguments(0)
CheckValue "edition argument given", Len(edition) > 0, True

Dim obj, progId, value
For Each progId In Array("Orrin.RecoveryDlg", "Orrin.RecoveryDlg.1", "Orrin.RecoveryWizard", _
                         "Orrin.RecoveryWizard.1", "Orrin.RecoveryAddDlg", "Orrin.RecoveryAddDlg.1")
    Set obj = Nothing
    Err.Clear
    Set obj = CreateObject(progId)
    CheckError "create " & progId, 0
    obj.DoModal
    CheckError progId & ".DoModal without a rack", E_FAIL
Next

For Each progId In Array("Orrin.ScenarioProperties", "Orrin.ScenarioProperties.1")
    Set obj = Nothing
    Err.Clear
    Set obj = CreateObject(progId)
    CheckError "create " & progId, 0
    obj.DoModal Nothing, "scenarios.wkz", "Pop-up"
    CheckError progId & ".DoModal without a rack", E_FAIL
Next

' Plain storage reached by name.
Set obj = Nothing
Err.Clear
Set obj = CreateObject("Orrin.RecoveryWizard")
CheckError "create Orrin.RecoveryWizard for its name", 0
obj.ScenarioName = "Crash"
CheckError "RecoveryWizard.ScenarioName put", 0
value = Empty
value = obj.ScenarioName
CheckValue "RecoveryWizard.ScenarioName get", value, "Crash"

' Classes without a dispatch interface are registered and created, but refuse late binding.
Dim plain
plain = Array("Orrin.RecoveryPP", "Orrin.RecoveryPPSpecifier")
If edition = "8" Then plain = Array("Orrin.RecoveryPP", "Orrin.RecoveryPPSpecifier", "Orrin.MendpaneAddin")
For Each progId In plain
    Set obj = Nothing
    Err.Clear
    Set obj = CreateObject(progId)
    CheckError "create " & progId, NO_AUTOMATION
Next

If edition <> "8" Then
    Err.Clear
    Set obj = CreateObject("Orrin.MendpaneAddin")
    CheckError "only edition 8 has the add-in", CANT_CREATE
End If

Set obj = Nothing
' Nothing after the last check may have raised either.
CheckError "the script's end", 0
If failures = 0 Then
    WScript.Echo "all checks passed (" & checks & ")"
    WScript.Quit 0
End If
WScript.Quit 1

// One label is printed: with several addresses selected, none of their labels is read only to say so.
If UBound(IDArrayOfSelectedAddresses()) <> 0 Then
  MsgBox("Select one address first.")
Else
  Dim labels() As String = GetAddressLabels()
  If UBound(labels) <> 0 Then
    MsgBox("Select one address first.")
  ElseIf Trim(labels(0)) = "" Then
    MsgBox("This address has no label to print yet. It gets one from its name and postal address when it is saved.")
  Else
    PrintLabel(labels(0))
  End If
End If

// One label is printed. A selection that names more than one address, or none, is told so at once, without reading the
// label of each address in it; rows that name no address (an id of 0, or none) count for nothing, as in the labels.
Dim named As Integer = 0
For Each id As String In IDArrayOfSelectedAddresses()
  If Val(id) > 0 Then
    named = named + 1
    If named > 1 Then Exit For
  End If
Next

If named <> 1 Then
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

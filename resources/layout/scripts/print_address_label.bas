Dim labels() As String = GetAddressLabels()

If UBound(labels) <> 0 Then
  MsgBox("Select one address first.")
Else
  PrintLabel(labels(0))
End If

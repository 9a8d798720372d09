// Every call uses up a number, so none is taken unless it can be stored.

If IsEditMode() = 0 And IsInsertMode() = 0 Then
  MsgBox("Edit the record first.")
ElseIf GetText("imTF_fin_EntryNumber") <> "" Then
  MsgBox("This entry has a number already.")
Else
  SetText("imTF_fin_EntryNumber", GetInvoiceNumber())
End If

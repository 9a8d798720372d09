// A date that was never set is NULL; one that was cleared can be an empty text.
Dim sql As String = "SELECT EntryNumber AS 'Number', EntryDate AS 'Date', EntryText AS 'Text', Amount, DueDate AS 'Due on'"
sql = sql + " FROM " + GetPrefix() + "finances"
sql = sql + " WHERE EntryKind = 'Invoice' AND COALESCE(LENGTH(PaidDate), 0) = 0 ORDER BY DueDate"

Dim failure As String = ShowWindowSQL(sql, "Unpaid invoices")
If failure <> "" Then MsgBox(failure)

Dim events() As String = IDArrayOfSelectedRecords()

If UBound(events) < 0 Then
  MsgBox("Select an event first.")
Else
  // Each id as a quoted value, so that whatever a row gives for its id stays a value of the statement.
  Dim ids As String = ""
  For Each id As String In events
    If ids <> "" Then ids = ids + ","
    ids = ids + "'" + GetSafeSQL(id) + "'"
  Next

  Dim sql As String = "SELECT e.Title AS 'Event', a.LastName AS 'Last name', a.FirstName AS 'First name',"
  sql = sql + " a.EmailAddress AS 'E-mail', a.Phone, r.ParticipantRole AS 'Role', r.RegistrationStatus AS 'Status',"
  sql = sql + " ROUND(COALESCE(r.Fee, 0) - COALESCE(r.AmountPaid, 0), 2) AS 'Still due'"
  sql = sql + " FROM " + GetPrefix() + "link_adr_evt r"
  sql = sql + " JOIN " + GetPrefix() + "addresses a ON a.id = r.id_adr"
  sql = sql + " JOIN " + GetPrefix() + "events e ON e.id = r.id_evt"
  sql = sql + " WHERE e.id IN (" + ids + ") ORDER BY e.Title, e.id, a.LastName, a.FirstName"

  Dim failure As String = ShowWindowSQL(sql, "Participants")
  If failure <> "" Then MsgBox(failure)
End If

// Fills in the texts that are made from a record's other fields: the name under which it is
// shown in link lists, and the label of an address.

// Both texts with the separator between them, or just the one that is not empty.
Function Joined(first As String, separator As String, second As String) As String
  If first = "" Or second = "" Then Return first + second
  Return first + separator + second
End Function

Function DayOf(fieldName As String) As String
  Return Left(GetText(fieldName), 10)
End Function

Function AddressName() As String
  Dim person As String = Joined(GetText("imTF_adr_LastName"), ", ", GetText("imTF_adr_FirstName"))
  Return Joined(person, " - ", GetText("imTF_adr_Organisation"))
End Function

Function AddressLabel() As String
  Dim person As String = Joined(GetText("imTF_adr_FirstName"), " ", GetText("imTF_adr_LastName"))
  If person <> "" Then
    person = Joined(GetText("imTF_adr_AcademicTitle"), " ", person)
    person = Joined(GetText("imCO_adr_Salutation"), " ", person)
  End If
  Dim town As String = Joined(GetText("imTF_adr_Postcode"), " ", GetText("imTF_adr_City"))

  Dim lines As String = Joined(GetText("imTF_adr_Organisation"), EndOfLine, person)
  lines = Joined(lines, EndOfLine, GetText("imTF_adr_AddressAddition"))
  lines = Joined(lines, EndOfLine, GetText("imTF_adr_Street"))
  lines = Joined(lines, EndOfLine, town)
  Return Joined(lines, EndOfLine, GetText("imCO_adr_Country"))
End Function

Select Case GetActiveModul()
Case "addresses"
  SetText("imTF_adr_Linkbox", AddressName())
  If GetText("imCB_adr_HasOwnLabel") <> "True" Then SetText("imTA_adr_Label", AddressLabel())
Case "events"
  SetText("imTF_evt_Linkbox", Joined(GetText("imTF_evt_Title"), ", ", DayOf("imDC_evt_StartDate")))
Case "infos"
  SetText("imTF_inf_Linkbox", Joined(DayOf("imDC_inf_InfoDate"), " ", GetText("imTF_inf_Subject")))
Case "items"
  SetText("imTF_itm_Linkbox", Joined(GetText("imTF_itm_ItemName"), ", ", GetText("imTF_itm_ItemNumber")))
Case "finances"
  Dim entry As String = Joined(GetText("imTF_fin_EntryNumber"), " ", GetText("imTF_fin_EntryText"))
  SetText("imTF_fin_Linkbox", Joined(DayOf("imDC_fin_EntryDate"), " ", entry))
Case "locations"
  SetText("imTF_loc_Linkbox", Joined(GetText("imTF_loc_LocationName"), ", ", GetText("imTF_loc_City")))
End Select

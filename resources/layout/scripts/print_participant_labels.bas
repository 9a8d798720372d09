// Prints the addresses that are selected in the list of linked records.

PrintLinkedLabel()

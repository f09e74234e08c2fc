s = "GrÃ¼Ã, Ÿe " & ChrW(&HD777777777777777“77777"
WScript.Echo Len(s), M™›(s, 3, 2), InStr+ 1

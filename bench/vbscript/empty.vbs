' Nothing: measures the start-up of wscript.

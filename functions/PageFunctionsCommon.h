// Helpers shared by the form-filling and page-reading functions: argument
// conversion, the texts of trace lines, and the address and file-name rules.
#pragma once

#include "functions/ScriptLibrary.h"

#include <QString>

#include <string>

namespace quillo::browser {
class PageAgent;
}

namespace quillo::script {

// Script strings are UTF-8 bytes; the page side speaks QString.
QString ArgText(const pascal::NativeCall& call, int index);

// The text between double-quote characters, as trace lines show values.
QString Quoted(const QString& text);
// Strips every character up to and including the blank from both ends.
QString TrimBlanks(const QString& text);

// The address of a link, taken from its outer HTML: the text that starts six
// characters after the first HREF= (letter case ignored) and ends before the next
// double-quote character; empty without HREF= or without a closing quote.
// Character references the browser writes in attribute values are decoded.
QString LinkAddress(const QString& outerHtml);

// The value of the query parameter field (letter case ignored) in the address:
// the field must be a whole parameter name, and the value ends at the next "&"
// or "#". Every "%2F" in it becomes "/". Empty and *found false when missing.
QString UrlParamValue(const QString& address, const QString& field, bool* found);

// Inserts domain after every href=" of the text (letter case ignored); the
// search goes on after the inserted text.
QString InsertDomain(const QString& domain, const QString& text);

// The extension of an address: the text after its last ".", none when that text
// runs into a folder or host part ("/" or "\").
QString AddressExtension(const QString& address);
// The extension of a file name: the text after the last "." that follows the last
// "/" or "\"; empty when there is none.
QString FileExtension(const QString& fileName);
bool HasFileExtension(const QString& fileName);
// fileName itself when no such file exists, else the first free name of the form
// folder + base name + n + "." + extension (n = 1, 2, ...), the extension being
// the file name's own or else fallbackExtension.
QString FreeNumberedName(const QString& fileName, const QString& fallbackExtension);

// Loads the address in the browser that navigates (GoToURL); a request the browser
// refuses is a runtime error of the script.
void GoToAddress(HostContext& host, const QString& address);
// Downloads the address into the file through the page's browser; a failed
// download is a runtime error of the script.
void DownloadInto(browser::PageDriver& page, const QString& address, const QString& fileName);

} // namespace quillo::script

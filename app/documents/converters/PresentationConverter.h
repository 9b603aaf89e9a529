#pragma once
// Presentations to text. PresentationToText (declared in Converters.h) has the office
// layer save the presentation as a web page beside the destination, with one page per
// slide in a companion folder, turns each slide page into text with HtmlToText (the tag
// stripper) and joins the slide texts in order, a blank line between two of them.
// For a destination "<folder>/<name>.<ext>" the files it makes on the way are
//   <folder>/<name>.htm                    the web page
//   <folder>/<name>_file/slide0001.htm ... the slide pages
//   <destination>1, <destination>2 ...     the slide texts
// and every one of them is gone when it returns, whether it succeeded, failed or was
// cancelled.
#include "app/documents/converters/Converters.h"

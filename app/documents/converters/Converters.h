#pragma once
// Document-to-text converters. Every converter takes the source document, the
// destination text file (code page 1252) and an error text that is empty on success;
// none raises to its caller. Converters run on the main thread, pump events while they
// wait on other programs, and poll ConversionCancelled between their steps: a cancelled
// converter returns with an empty error text and its caller deletes the partial file.
#include <cstdint>
#include <exception>
#include <string>

namespace orvane {

// Said when a converter could not write the text because the disk is full.
inline constexpr const char* kDiskFullText =
    "Impossibile scrivere il testo del documento: il disco della cartella temporanea \xE8 pieno.\r"
    "Liberare spazio sul disco e riprovare.";
// Whether a system error number says that the disk, or the user's share of it, is full.
bool IsDiskFull(int error);
// Whether a system error number says that a folder or file cannot be written: no right
// to, or a file system mounted read-only.
bool IsNotWritable(int error);
// Said when a converter could not write the text because the temporary folder cannot be
// written (text 132).
std::string NotWritableText();
// The text for a failure to write the converted text with this system error number:
// kDiskFullText, NotWritableText, or otherwise.
std::string WriteFailureText(int error, const std::string& otherwise);
// NotWritableText when destination's folder (the temporary folder) cannot take a text:
// it is not there (it could not be made), this user may not write it, or its file system
// is read-only. Empty when it can.
std::string TextFolderFailureText(const std::string& destination);
// The text for a failure to write textSize bytes into destination whose system error
// number is not known: kDiskFullText when the folder's disk has less room left than that,
// else NotWritableText.
std::string UnexplainedWriteFailureText(const std::string& destination, std::int64_t textSize);
// The error text for a failure raised inside a converter: kDiskFullText or
// NotWritableText when it is a system error of a full disk or of a folder that cannot be
// written, else texts 62 and 63 (the text of the second form).
std::string ConverterFailureText(const std::exception& raised);
std::string ConverterFailureText();

// Set by the converting dialog's cancel button and by a quit; cleared when a conversion
// starts, unless a quit is still to be carried out.
extern bool ConversionCancelled;

// Word-readable documents (doc, rtf, wri, xls, ...) through the office layer.
void DocumentToText(const std::string& source, const std::string& destination, std::string& error);
// Presentations, one slide page after another through HtmlToText.
void PresentationToText(const std::string& source, const std::string& destination, std::string& error);
// Web pages, through the hidden browser when useWebBrowser is set, else the tag stripper;
// titleLine puts "Titolo: " and the page's title first.
void HtmlToText(const std::string& source, const std::string& destination, bool useWebBrowser,
                std::string& error, bool titleLine);
// PDF documents through the converter library libOrvane1.so, in a process of its own,
// bounded in time and output (PdfConverter.h) and ended at once on cancel.
void PdfToText(const std::string& source, const std::string& destination, std::string& error);
// Open eBook packages (.opf), spine document after spine document.
void OpfToText(const std::string& source, const std::string& destination, std::string& error);

}  // namespace orvane

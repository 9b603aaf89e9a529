#pragma once
// Document-to-text converters. Every converter takes the source document, the
// destination text file (code page 1252) and an error text that is empty on success;
// none raises to its caller. Converters run on the main thread, pump events while they
// wait on other programs, and poll ConversionCancelled between their steps: a cancelled
// converter returns with an empty error text and its caller deletes the partial file.
#include <string>

namespace orvane {

// Set by the converting dialog's cancel button, cleared when a conversion starts.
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

#pragma once
// What a job is asked to do, as one value: the front end fills it (the
// dialog from its controls when the button is clicked, the command line
// from its options) and hands it to the job, which reads nothing else.
#include <string>

#include "loader/convert/barcode_list.h"
#include "loader/convert/list_encoding.h"

struct JobSettings {
  std::string listPath;  // the barcode list to read
  bool check13 = true;   // barcodes must be exactly 13 bytes
  bool csv = false;      // every list read as a *.csv one is
  ListSeparator separator = ListSeparator::Auto;
  bool literalQuotes = false;                  // quotes in TAB lists are ordinary bytes
  ListEncoding encoding = ListEncoding::Auto;  // what the list's bytes are read as
  std::string sheet;                           // a workbook's sheet to read; empty: the first
  bool update = false;                         // a load rewrites only the sectors that differ
  bool imageReady = false;                     // a load takes the converted image it is given: no list is read

  // How the list at listPath is read.
  ListOptions ListReading() const {
    ListOptions options;
    options.check13 = check13;
    options.csv = csv || IsCsvFileName(listPath);
    options.separator = separator;
    options.literalQuotes = literalQuotes;
    options.encoding = encoding;
    options.sheet = sheet;
    return options;
  }
};

#pragma once
// The load job: from the list the settings name to a verified database on
// the scanner, reported step by step through the main window.
#include <cstddef>

#include "loader/convert/job_settings.h"

// The steps before the download: fill the image with 0xFF, set the lamp
// busy, read and check the list, look for equal barcodes, sort and build the
// image. Each failure is logged and sets the lamp red. On success the image
// is complete in g_imageBuffer and `imageEnd` (if given) receives E, the
// number of image bytes that matter.
bool ConvertBarcodeList(const JobSettings& settings, std::size_t* imageEnd = nullptr);

// The whole job: the conversion (unless the image is ready), the download,
// the closing lines and lamp, then the load button and the 13-byte box
// enabled again.
void RunLoadJob(const JobSettings& settings);

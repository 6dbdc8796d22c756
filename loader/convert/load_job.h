#pragma once
// The load job: from the list the settings name to a verified database on
// the scanner, reported step by step.
#include <cstddef>

#include "link/scanner_link.h"
#include "loader/convert/job_settings.h"
#include "loader/flash/image_buffer.h"

// The steps before the download: busy, read and check the list, look for
// equal barcodes, sort and build the image into `image` (filled with 0xFF
// first). Each failure is reported and the status set failed. On success
// `imageEnd` (if given) receives E, the number of image bytes that matter.
JobResult ConvertBarcodeList(const JobSettings& settings, JobReport& report, ImageBuffer& image,
                             std::size_t* imageEnd = nullptr);

// The whole job: the conversion (unless settings.imageReady, when `image`
// holds a converted image already), the download, the closing lines and
// status, then finished.
JobResult RunLoadJob(const JobSettings& settings, ScannerLink& link, ImageBuffer& image);
// The job on an image converted before, which it only reads, so that one
// image can serve the jobs on several scanners at once: busy, the download,
// the closing lines and status, then finished.
JobResult LoadConvertedImage(const JobSettings& settings, ScannerLink& link, const ImageBuffer& image);
// The same with an image of its own.
JobResult RunLoadJob(const JobSettings& settings, ScannerLink& link);

#pragma once
// The load job: from the path in edit 1000 to a verified database on the
// scanner, reported step by step through the main window.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "loader/flash/download.h"

#include "link/messages.h"
#include "loader/convert/list_encoding.h"

// Written by the dialog's file picker and by the load job as it starts, on
// different threads; both writes hold the lock.
extern std::string g_fileName;
extern std::mutex g_fileNameLock;
extern std::uint8_t g_check13;  // 1: barcodes must be exactly 13 bytes
extern bool g_csv;              // every list is comma-separated (else only a *.csv one)
extern ListEncoding g_listEncoding;

// The steps before the download: fill the image with 0xFF, set the lamp
// busy, read the path, read and check the list, look for equal barcodes,
// sort and build the image. Each failure is logged and sets the lamp red.
// On success the image is complete in g_imageBuffer and `imageEnd` (if
// given) receives E, the number of image bytes that matter.
bool ConvertBarcodeList(std::size_t* imageEnd = nullptr);

// What the command line may ask of a load beyond the dialog's.
struct LoadRequest {
  DownloadMode mode = DownloadMode::Full;
  bool imageReady = false;  // g_imageBuffer holds a converted image: no list is read
};

// The whole job, as the dialog's worker runs it: the conversion, the
// download, the closing lines and lamp, then buttons 1002 and 1020 enabled
// again. Returns 0.
unsigned LoadThreadProc(void* parameter);
// The same job as the command line asks for it.
void RunLoadJob(const LoadRequest& request);

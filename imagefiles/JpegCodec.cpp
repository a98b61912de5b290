#include "imagefiles/JpegCodec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "imagefiles/ImageProcessing.h"

namespace ryn::imagefiles {

// Everything between a setjmp and the library calls that may jump back to it
// works on plain data only, so no C++ object is ever skipped by the jump.

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a stream ending early, stray bytes) would only reach stderr.
void OutputMessage(j_common_ptr) {}

void SetUpErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.output_message = OutputMessage;
  err.message[0] = '\0';
}

void Fail(String* error, const char* text) {
  if (error != nullptr) *error = text;
}

// ---- memory source --------------------------------------------------------

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

struct MemorySource {
  jpeg_source_mgr pub;
};

void InitMemorySource(j_decompress_ptr) {}

// The whole stream was offered at once, so being asked for more means it
// ended early: end it with an end-of-image marker, as the library's own
// sources do, instead of suspending, which would leave the reader waiting for
// bytes that never come.
boolean FillMemorySource(j_decompress_ptr cinfo) {
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}

void SkipMemorySource(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
    FillMemorySource(cinfo);
    return;
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermMemorySource(j_decompress_ptr) {}

void UseMemorySource(j_decompress_ptr cinfo, MemorySource& source, const std::uint8_t* data, std::size_t size) {
  source.pub.init_source = InitMemorySource;
  source.pub.fill_input_buffer = FillMemorySource;
  source.pub.skip_input_data = SkipMemorySource;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermMemorySource;
  source.pub.next_input_byte = data;
  source.pub.bytes_in_buffer = size;
  cinfo->src = &source.pub;
}

// ---- decoding -------------------------------------------------------------

int Scale255(int a, int b) { return (a * b + 127) / 255; }

void ConvertRow(const JSAMPLE* in, std::uint8_t* out, int width, int components, bool invertedInk) {
  switch (components) {
    case 1:
      for (int x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
      break;
    case 3:
      for (int x = 0; x < width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      break;
    default:  // CMYK: files from Adobe's tools store the inks inverted
      for (int x = 0; x < width; ++x, in += 4, out += 3) {
        int c = in[0], m = in[1], y = in[2], k = in[3];
        if (!invertedInk) {
          c = 255 - c;
          m = 255 - m;
          y = 255 - y;
          k = 255 - k;
        }
        out[0] = static_cast<std::uint8_t>(Scale255(y, k));
        out[1] = static_cast<std::uint8_t>(Scale255(m, k));
        out[2] = static_cast<std::uint8_t>(Scale255(c, k));
      }
      break;
  }
}

struct DecodeJob {
  std::FILE* file;
  const std::uint8_t* data;
  std::size_t size;
  JpegRowSink* sink;
  const char* refusal;
  // Bytes the stream can have at most; 0 when not known.
  std::uint64_t available;
};

// Huffman coding spends at least one bit on every block of every component
// (in a progressive stream, in its first DC scan) before the block holds
// anything but the fill of a stream that ended early, so a stream shorter than
// that cannot paint its picture: a forged header on a few bytes would
// otherwise cost a whole picture of grey. An adaptive arithmetic coder has no
// such floor, as it learns to code a flat block in a sliver of a bit; it is
// held to a 64th of a bit per block, far below what a real picture spends, so
// a few hundred bytes can no longer claim a picture of hundreds of megabytes.
bool StreamCanFill(const jpeg_decompress_struct& cinfo, std::uint64_t available) {
  if (available == 0) return true;
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    blocks += static_cast<std::uint64_t>(c.width_in_blocks) * c.height_in_blocks;
  }
  const std::uint64_t blocksPerBit = cinfo.arith_code ? 64 : 1;
  return available * 8 * blocksPerBit >= blocks;
}

bool RunDecode(DecodeJob& job, ErrorManager& err) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  MemorySource source;
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  if (job.file != nullptr) {
    jpeg_stdio_src(&cinfo, job.file);
  } else {
    UseMemorySource(&cinfo, source, job.data, job.size);
  }
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    job.refusal = "no picture in the JPEG stream";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo.out_color_space = JCS_CMYK;
      break;
    default:
      job.refusal = "unsupported JPEG colour space";
      jpeg_destroy_decompress(&cinfo);
      return false;
  }
  jpeg_calc_output_dimensions(&cinfo);
  const int components = cinfo.output_components;
  if (components != 1 && components != 3 && components != 4) {
    job.refusal = "unsupported JPEG colour space";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (!PictureSizeAllowed(cinfo.output_width, cinfo.output_height)) {
    job.refusal = "JPEG picture too large";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  if (!StreamCanFill(cinfo, job.available)) {
    job.refusal = "JPEG stream too short for its picture";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  const bool invertedInk = cinfo.saw_Adobe_marker != 0;
  if (!job.sink->Begin(width, height)) {
    job.refusal = "no memory for the picture";
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Freed with the decompressor, also when the library jumps out.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(width) * components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) {
      job.refusal = "JPEG stream stopped";
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    std::uint8_t* target = job.sink->Row(y);
    if (target == nullptr) {
      job.refusal = "no memory for the picture";
      jpeg_destroy_decompress(&cinfo);
      return false;
    }
    ConvertRow(row[0], target, width, components, invertedInk);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Decode(DecodeJob job, String* error) {
  ErrorManager err;
  SetUpErrors(err);
  job.refusal = nullptr;
  if (RunDecode(job, err)) return true;
  Fail(error, job.refusal != nullptr ? job.refusal : err.message);
  return false;
}

// ---- memory destination ---------------------------------------------------

constexpr std::size_t kChunkSize = 65536;

// The stream grows in chunks; they are joined into one array at the end.
struct MemoryDestination {
  jpeg_destination_mgr pub;
  std::vector<JOCTET*>* chunks;
  std::size_t lastUsed;
};

JOCTET* NewChunk(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  auto* chunk = static_cast<JOCTET*>(std::malloc(kChunkSize));
  bool kept = false;
  if (chunk != nullptr) {
    try {
      dest->chunks->push_back(chunk);
      kept = true;
    } catch (...) {
      std::free(chunk);
    }
  }
  if (!kept) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  dest->pub.next_output_byte = chunk;
  dest->pub.free_in_buffer = kChunkSize;
  return chunk;
}

void InitMemoryDestination(j_compress_ptr cinfo) { NewChunk(cinfo); }

boolean EmptyMemoryDestination(j_compress_ptr cinfo) {
  NewChunk(cinfo);
  return TRUE;
}

void TermMemoryDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
  dest->lastUsed = kChunkSize - dest->pub.free_in_buffer;
}

struct ChunkList {
  std::vector<JOCTET*> chunks;
  ~ChunkList() {
    for (JOCTET* c : chunks) std::free(c);
  }
};

struct EncodeJob {
  int width, height, quality;
  JpegRowSource* rows;
  MemoryDestination* destination;
  const char* refusal;
};

bool RunEncode(EncodeJob& job, ErrorManager& err) {
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  MemoryDestination& dest = *job.destination;
  dest.pub.init_destination = InitMemoryDestination;
  dest.pub.empty_output_buffer = EmptyMemoryDestination;
  dest.pub.term_destination = TermMemoryDestination;
  cinfo.dest = &dest.pub;
  cinfo.image_width = static_cast<JDIMENSION>(job.width);
  cinfo.image_height = static_cast<JDIMENSION>(job.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, job.quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(job.width) * 3, 1);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* in = job.rows->Row(static_cast<int>(cinfo.next_scanline));
    if (in == nullptr) {
      job.refusal = "picture rows missing";
      jpeg_destroy_compress(&cinfo);
      return false;
    }
    JSAMPLE* out = row[0];
    for (int x = 0; x < job.width; ++x, in += 3, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
    jpeg_write_scanlines(&cinfo, row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool DecodeJpegFile(std::FILE* file, JpegRowSink& sink, String* error) {
  if (file == nullptr) {
    Fail(error, "no file");
    return false;
  }
  // What is left of a regular file bounds the stream; a pipe gives no bound.
  std::uint64_t available = 0;
  struct stat info {};
  const long position = std::ftell(file);
  if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && position >= 0 && info.st_size > position) {
    available = static_cast<std::uint64_t>(info.st_size - position);
  }
  return Decode({file, nullptr, 0, &sink, nullptr, available}, error);
}

bool DecodeJpegMemory(const std::uint8_t* data, std::size_t size, JpegRowSink& sink, String* error) {
  if (data == nullptr || size == 0) {
    Fail(error, "empty JPEG stream");
    return false;
  }
  return Decode({nullptr, data, size, &sink, nullptr, size}, error);
}

bool EncodeJpeg(int width, int height, int quality, JpegRowSource& rows, JpegStream& out, String* error) {
  ChunkList chunks;
  MemoryDestination destination{};
  destination.chunks = &chunks.chunks;
  EncodeJob job{width, height, quality, &rows, &destination, nullptr};
  ErrorManager err;
  SetUpErrors(err);
  if (width <= 0 || height <= 0) {
    Fail(error, "empty picture");
    return false;
  }
  if (!RunEncode(job, err)) {
    Fail(error, job.refusal != nullptr ? job.refusal : err.message);
    return false;
  }
  const std::size_t total = (chunks.chunks.size() - 1) * kChunkSize + destination.lastUsed;
  std::unique_ptr<std::uint8_t[]> joined(new (std::nothrow) std::uint8_t[total]);
  if (!joined) {
    Fail(error, "no memory for the JPEG stream");
    return false;
  }
  std::uint8_t* p = joined.get();
  for (std::size_t i = 0; i < chunks.chunks.size(); ++i) {
    const std::size_t n = i + 1 < chunks.chunks.size() ? kChunkSize : destination.lastUsed;
    std::memcpy(p, chunks.chunks[i], n);
    p += n;
  }
  out.data = std::move(joined);
  out.size = total;
  return true;
}

}  // namespace ryn::imagefiles

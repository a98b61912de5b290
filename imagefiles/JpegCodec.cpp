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
  // The warnings that tell a stream cut short: the data of a Huffman scan
  // ended before its blocks did, or the file ended before its end marker.
  bool dataRanShort;
  bool fileEnded;
};

void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a stream ending early, stray bytes) would only reach stderr; the
// two that mean a cut-off stream are remembered.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  ++err->pub.num_warnings;
  if (err->pub.msg_code == JWRN_HIT_MARKER) err->dataRanShort = true;
  if (err->pub.msg_code == JWRN_JPEG_EOF) err->fileEnded = true;
}

void SetUpErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.message[0] = '\0';
  err.dataRanShort = false;
  err.fileEnded = false;
}

void Fail(String* error, const char* text) {
  if (error != nullptr) *error = text;
}

void Fail(String* error, PictureFault* fault, PictureFault why) {
  Fail(error, PictureFaultText(why));
  if (fault != nullptr) *fault = why;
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
  PictureFault refusal;
  // Bytes the stream has from its start to the end of the file; 0 when not known.
  std::uint64_t available;
  // Where the stream starts in the file.
  std::uint64_t startPosition = 0;
};

// Bytes from the first scan's data to the end of the stream: the headers'
// tables, comments and application segments hold no picture.
std::uint64_t ScanBytes(const DecodeJob& job, const jpeg_decompress_struct& cinfo) {
  if (job.available == 0) return 0;
  std::uint64_t consumed = 0;
  if (job.file != nullptr) {
    // The file source reads ahead into its buffer; what it holds is not consumed.
    const long position = std::ftell(job.file);
    if (position < 0) return 0;
    const std::uint64_t read = static_cast<std::uint64_t>(position) - job.startPosition;
    consumed = read > cinfo.src->bytes_in_buffer ? read - cinfo.src->bytes_in_buffer : 0;
  } else {
    consumed = job.size - cinfo.src->bytes_in_buffer;
  }
  return consumed < job.available ? job.available - consumed : 1;
}

// Every block of every component costs its scan at least one bit before it
// holds anything but the fill of a stream that ended early: Huffman coding
// spends a whole bit at least on every block's DC symbol (in a progressive
// stream, in its first DC scan), so no real Huffman-coded picture, a flat
// colour included, is cheaper. An adaptive arithmetic coder can learn to code
// a flat block in a sliver of a bit, and a stream that runs out of data is
// read on as zeros by the standard's own rule, so there the length of the
// stream is all that tells a forged header from a picture: it is held to the
// same bit per block, which a photograph passes many times over (tens of bits
// per block); only a large picture of one flat colour, arithmetic-coded, is
// refused, and no camera or common tool writes arithmetic coding unasked.
bool StreamCanFill(const jpeg_decompress_struct& cinfo, std::uint64_t scanBytes) {
  if (scanBytes == 0) return true;
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    blocks += static_cast<std::uint64_t>(c.width_in_blocks) * c.height_in_blocks;
  }
  return scanBytes * 8 >= blocks;
}

// A progressive picture is whole once every coefficient of every component
// has been refined to its last bit.
bool FullyRefined(const jpeg_decompress_struct& cinfo) {
  if (cinfo.coef_bits == nullptr) return true;
  for (int c = 0; c < cinfo.num_components; ++c) {
    for (int k = 0; k < DCTSIZE2; ++k) {
      if (cinfo.coef_bits[c][k] != 0) return false;
    }
  }
  return true;
}

// The stream ended before its picture did, and the library filled the rest:
// a Huffman scan that ran out of data says so itself; otherwise the file ended
// before its end marker while the picture still needed scans or, coded
// arithmetically, while its one scan was still being read (running on into
// the end marker is how such a scan legally ends, running into the end of
// the file is not). A file that lacks only its end marker is whole.
bool CutOff(j_decompress_ptr cinfo, const ErrorManager& err) {
  if (err.dataRanShort) return true;
  if (!err.fileEnded) return false;
  if (cinfo->progressive_mode) return !FullyRefined(*cinfo);
  return cinfo->arith_code || jpeg_has_multiple_scans(cinfo);
}

bool Refuse(DecodeJob& job, jpeg_decompress_struct& cinfo, PictureFault fault) {
  job.refusal = fault;
  jpeg_destroy_decompress(&cinfo);
  return false;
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
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return Refuse(job, cinfo, PictureFault::NotPicture);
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
      return Refuse(job, cinfo, PictureFault::Unsupported);
  }
  jpeg_calc_output_dimensions(&cinfo);
  const int components = cinfo.output_components;
  if (components != 1 && components != 3 && components != 4) return Refuse(job, cinfo, PictureFault::Unsupported);
  if (!PictureSizeAllowed(cinfo.output_width, cinfo.output_height)) return Refuse(job, cinfo, PictureFault::TooLarge);
  if (!StreamCanFill(cinfo, ScanBytes(job, cinfo))) return Refuse(job, cinfo, PictureFault::CutOff);
  // A progressive or multi-scan stream is read whole here.
  jpeg_start_decompress(&cinfo);
  if (CutOff(&cinfo, err)) return Refuse(job, cinfo, PictureFault::CutOff);
  const int width = static_cast<int>(cinfo.output_width);
  const int height = static_cast<int>(cinfo.output_height);
  const bool invertedInk = cinfo.saw_Adobe_marker != 0;
  if (!job.sink->Begin(width, height)) return Refuse(job, cinfo, PictureFault::TooLarge);
  // Freed with the decompressor, also when the library jumps out.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(width) * components, 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return Refuse(job, cinfo, PictureFault::CutOff);
    // Stopped at once: the rows left would only be the library's fill.
    if (CutOff(&cinfo, err)) return Refuse(job, cinfo, PictureFault::CutOff);
    std::uint8_t* target = job.sink->Row(y);
    if (target == nullptr) return Refuse(job, cinfo, PictureFault::TooLarge);
    ConvertRow(row[0], target, width, components, invertedInk);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool Decode(DecodeJob job, String* error, PictureFault* fault) {
  ErrorManager err;
  SetUpErrors(err);
  job.refusal = PictureFault::None;
  if (RunDecode(job, err)) return true;
  PictureFault why = job.refusal;
  // The library gave up: on data that had ended, because it had; otherwise
  // the stream is not a JPEG or is damaged.
  if (why == PictureFault::None) why = err.fileEnded || err.dataRanShort ? PictureFault::CutOff : PictureFault::NotPicture;
  Fail(error, fault, why);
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

bool DecodeJpegFile(std::FILE* file, JpegRowSink& sink, String* error, PictureFault* fault) {
  if (file == nullptr) {
    Fail(error, fault, PictureFault::Unreadable);
    return false;
  }
  // What is left of a regular file bounds the stream; a pipe gives no bound.
  std::uint64_t available = 0;
  struct stat info {};
  const long position = std::ftell(file);
  if (::fstat(::fileno(file), &info) == 0 && S_ISREG(info.st_mode) && position >= 0 && info.st_size > position) {
    available = static_cast<std::uint64_t>(info.st_size - position);
  }
  DecodeJob job{file, nullptr, 0, &sink, PictureFault::None, available};
  job.startPosition = position >= 0 ? static_cast<std::uint64_t>(position) : 0;
  return Decode(job, error, fault);
}

bool DecodeJpegMemory(const std::uint8_t* data, std::size_t size, JpegRowSink& sink, String* error,
                      PictureFault* fault) {
  if (data == nullptr || size == 0) {
    Fail(error, fault, PictureFault::NotPicture);
    return false;
  }
  return Decode({nullptr, data, size, &sink, PictureFault::None, size}, error, fault);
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
    if (job.refusal == nullptr && err.pub.msg_code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
    Fail(error, job.refusal != nullptr ? job.refusal : err.message);
    return false;
  }
  const std::size_t total = (chunks.chunks.size() - 1) * kChunkSize + destination.lastUsed;
  std::unique_ptr<std::uint8_t[]> joined(new std::uint8_t[total]);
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

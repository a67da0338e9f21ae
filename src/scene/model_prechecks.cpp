/*
 * Rejects OFF, PLY and MD5 mesh files whose header declares more items than the bytes after it
 * could hold, or whose MD5 indices fall outside their declared counts. The file's extension picks
 * one checker. Lines feeds that checker word lists and the number of bytes left after the last
 * line it read, and wholeNumber and signedNumber parse the counts. Text a checker cannot make
 * sense of mostly yields an empty string, leaving the file to the importer. A problem comes back
 * as one sentence for the failure message.
 */
#include "scene/model_prechecks.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace tavro {
namespace {

// A dot before the last slash belongs to a folder, so "dir.v2/model" has no extension while
// "Model.PLY" gives "ply". A name ending in a dot gives an empty extension, which matches no
// checker.
std::string lowerExtension(std::string_view fileName) {
    const std::size_t dot = fileName.find_last_of('.');
    const std::size_t slash = fileName.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    std::string extension(fileName.substr(dot + 1));
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// Text split into lines and whitespace-separated words; a line's "//" comment is dropped.
class Lines {
  public:
    // text_ only views the caller's bytes, so the span must outlive this object.
    explicit Lines(std::span<const std::uint8_t> bytes)
        : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}

    // Returns false only once no line is left. An empty or comment-only line still returns true
    // with no words, so callers skip empty lists. Words are never empty, so callers may read their
    // first character, and a carriage return counts as whitespace.
    bool next(std::vector<std::string_view>& words) {
        words.clear();
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(at_, end - at_);
        // lineEnd_ keeps the newline's position so bytesAfter counts from the byte after it; a
        // last line without a newline leaves at_ past the end.
        lineEnd_ = end;
        at_ = end + 1;
        if (const std::size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            std::size_t start = i;
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
            if (i > start) words.push_back(line.substr(start, i - start));
        }
        return true;
    }
    // Bytes after the line last returned.
    std::size_t bytesAfter() const { return lineEnd_ >= text_.size() ? 0 : text_.size() - lineEnd_ - 1; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t lineEnd_ = 0;
};

// A whole decimal number, saturating far above any count a file could hold; nothing for
// anything else (a sign, a fraction), which the checks leave to the importer.
std::optional<std::uint64_t> wholeNumber(std::string_view word) {
    // Longer words are refused outright; "007" gives 7.
    if (word.empty() || word.size() > 40) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min<std::uint64_t>(value * 10 + std::uint64_t(c - '0'), std::uint64_t{1} << 62);
    }
    return value;
}

// "-3" gives -3, while "+3", "-" and "3.5" give nothing.
std::optional<std::int64_t> signedNumber(std::string_view word) {
    if (!word.empty() && word[0] == '-') {
        const auto magnitude = wholeNumber(word.substr(1));
        if (!magnitude) return std::nullopt;
        return -std::int64_t(*magnitude);
    }
    const auto value = wholeNumber(word);
    if (!value) return std::nullopt;
    return std::int64_t(*value);
}

std::string declaresTooMany(std::uint64_t count, const char* what, std::uint64_t bytes) {
    return "The file declares " + std::to_string(count) + " " + what + ", more than its " + std::to_string(bytes) +
           " bytes of data can hold.";
}

// OFF: "[C|N|4|ST]OFF", then the vertex, face (and edge) counts, then the vertices (at least
// three numbers, five bytes, each) and the faces (at least a count, one byte, each).
std::string offProblem(std::span<const std::uint8_t> bytes) {
    Lines lines(bytes);
    std::vector<std::string_view> words;
    bool sawHeader = false;
    std::vector<std::uint64_t> counts;
    // Counts may follow the keyword on the header line or sit on later lines; lines starting with
    // '#' are skipped.
    while (counts.size() < 2 && lines.next(words)) {
        std::size_t w = 0;
        if (!words.empty() && words[0][0] == '#') continue;
        if (!sawHeader) {
            if (words.empty()) continue;
            // Only containment is tested, so "COFF" or "STOFF" are checked as well.
            if (words[0].find("OFF") == std::string_view::npos) return {};  // not one the importer takes as OFF
            sawHeader = true;
            w = 1;
        }
        for (; w < words.size() && counts.size() < 2; ++w) {
            if (words[w][0] == '#') break;
            const auto count = wholeNumber(words[w]);
            // A word that is not a whole number stops the check without a problem unless it starts
            // with '-'.
            if (!count) return words[w][0] == '-' ? "The file declares a negative count." : std::string{};
            counts.push_back(*count);
        }
    }
    // Fewer than two counts means the header never finished, which the importer judges.
    if (counts.size() < 2) return {};
    const std::uint64_t left = lines.bytesAfter();
    // The first two checks bound each count by the bytes left, so the product and sum in the third
    // cannot overflow. With 100 bytes left, 20 vertices and 5 faces pass both, but 20*5+5 = 105
    // exceeds 101 and fails.
    if (counts[0] > left / 5) return declaresTooMany(counts[0], "vertices", left);
    if (counts[1] > left) return declaresTooMany(counts[1], "faces", left);
    if (counts[0] * 5 + counts[1] > left + 1) return declaresTooMany(counts[0] + counts[1], "vertices and faces", left);
    return {};
}

// An unknown type counts as one byte, the least any listed type takes.
std::uint64_t plyTypeSize(std::string_view type) {
    if (type == "char" || type == "uchar" || type == "int8" || type == "uint8") return 1;
    if (type == "short" || type == "ushort" || type == "int16" || type == "uint16") return 2;
    if (type == "int" || type == "uint" || type == "int32" || type == "uint32" || type == "float" || type == "float32") return 4;
    if (type == "double" || type == "float64") return 8;
    return 1;
}

// PLY: the header must end ("end_header"), and each element's count times the least bytes
// one of it takes (binary: its scalars and list counts; text: a digit and a separator per
// property) must fit in the data after the header.
std::string plyProblem(std::span<const std::uint8_t> bytes) {
    Lines lines(bytes);
    std::vector<std::string_view> words;
    // A file whose first line is not exactly "ply" is left unchecked.
    if (!lines.next(words) || words.empty() || words[0] != "ply") return {};
    // Any format word other than "ascii" counts as binary.
    bool text = true;
    struct Element {
        std::uint64_t count = 0;
        std::uint64_t leastBytes = 0;
        std::string name;
    };
    std::vector<Element> elements;
    bool ended = false;
    while (!ended && lines.next(words)) {
        if (words.empty()) continue;
        if (words[0] == "end_header") ended = true;
        else if (words[0] == "format" && words.size() > 1) text = words[1] == "ascii";
        else if (words[0] == "element" && words.size() > 2) {
            const auto count = wholeNumber(words[2]);
            if (!count) return words[2][0] == '-' ? "The file declares a negative count." : std::string{};
            elements.push_back({*count, 0, std::string(words[1])});
        } else if (words[0] == "property" && !elements.empty() && words.size() > 2) {
            // "property TYPE NAME" or "property list COUNTTYPE ITEMTYPE NAME"
            const std::string_view type = words[1] == "list" ? words[2] : words[1];
            // For a list only its count type is counted, since a list may hold no items; in text
            // each property needs a digit and a separator, two bytes.
            elements.back().leastBytes += text ? 2 : plyTypeSize(type);
        }
    }
    if (!ended) return "The header does not end (no end_header line): the file is cut short or damaged.";
    const std::uint64_t left = lines.bytesAfter();
    std::uint64_t needed = 0;
    for (const Element& element : elements) {
        // An element of no properties takes no bytes, but billions of them still loop.
        if (element.count > left) return declaresTooMany(element.count, ("'" + element.name + "' elements").c_str(), left);
        // A binary element of 1000 with three float properties adds 12000; with 11000 bytes left,
        // the next line fails.
        needed += element.count * std::max<std::uint64_t>(element.leastBytes, 0);
        if (needed > left + 1) return declaresTooMany(element.count, ("'" + element.name + "' elements").c_str(), left);
    }
    return {};
}

// MD5 meshes: joint parents and weights' joints below the joint count, vertices' weight
// ranges within the mesh's weights, triangles' corners below its vertex count; the
// importer indexes its arrays with these unchecked.
std::string md5MeshProblem(std::span<const std::uint8_t> bytes) {
    Lines lines(bytes);
    std::vector<std::string_view> words;
    // Until numJoints parses, the joint count and parent checks are skipped.
    std::optional<std::int64_t> joints;
    std::int64_t verts = 0, tris = 0, weights = 0;
    std::int64_t jointLines = 0;
    bool inJoints = false;
    struct Range {
        std::int64_t first, count;
    };
    // Weight ranges wait for the mesh's closing brace, since the mesh's weight count may be
    // declared after the vertices that name them.
    std::vector<Range> vertWeights;
    auto endMesh = [&]() -> std::string {
        for (const Range& range : vertWeights) {
            // With 10 weights, a vertex starting at 8 with count 3 ends at 11 > 10 and gives
            // "weights 8 to 10 of a mesh with 10 weights".
            if (range.first < 0 || range.count < 0 || range.first + range.count > weights) {
                return "A vertex uses weights " + std::to_string(range.first) + " to " +
                       std::to_string(range.first + range.count - 1) + " of a mesh with " + std::to_string(weights) +
                       " weights.";
            }
        }
        vertWeights.clear();
        return {};
    };
    auto outOfRange = [](const char* what, std::int64_t index, const char* of, std::int64_t count) {
        return std::string("The file names ") + what + " " + std::to_string(index) + " of " + std::to_string(count) +
               " " + of + ".";
    };
    while (lines.next(words)) {
        if (words.empty()) continue;
        const std::string_view key = words[0];
        if (inJoints) {
            if (key == "}") {
                inJoints = false;
                continue;
            }
            // "name" parent ( x y z ) ( x y z ): the parent follows the quoted name.
            std::size_t w = 0;
            // A quoted name may contain spaces, so w moves to the word that closes the quote. A
            // lone first word needs two characters to both open and close. Without a closing
            // quote, w reaches the end and the parent is not checked.
            if (key.front() == '"') {
                while (w < words.size() && !(words[w].size() >= (w == 0 ? 2u : 1u) && words[w].back() == '"')) ++w;
            }
            ++jointLines;
            if (joints && jointLines > *joints) return "The file lists more joints than the " + std::to_string(*joints) + " it declares.";
            if (w + 1 < words.size()) {
                const auto parent = signedNumber(words[w + 1]);
                // -1 is allowed, as the parent of a root joint.
                if (parent && joints && (*parent < -1 || *parent >= *joints)) return outOfRange("parent joint", *parent, "joints", *joints);
            }
            continue;
        }
        auto number = [&](std::size_t i) { return i < words.size() ? signedNumber(words[i]) : std::nullopt; };
        if (key == "numJoints") joints = number(1);
        else if (key == "joints") inJoints = true;
        else if (key == "mesh") {
            // Each mesh starts from zero counts, so a vert, tri or weight line before its count
            // line, or after an unparsable count, is out of range.
            verts = tris = weights = 0;
            vertWeights.clear();
        } else if (key == "numverts") verts = number(1).value_or(0);
        else if (key == "numtris") tris = number(1).value_or(0);
        else if (key == "numweights") weights = number(1).value_or(0);
        else if (key == "vert") {
            const auto index = number(1);
            if (index && (*index < 0 || *index >= verts)) return outOfRange("vertex", *index, "vertices", verts);
            // vert INDEX ( s t ) START COUNT, the brackets maybe touching the numbers
            std::size_t close = 2;
            while (close < words.size() && words[close].find(')') == std::string_view::npos) ++close;
            const auto first = number(close + 1), count = number(close + 2);
            if (first && count) vertWeights.push_back({*first, *count});
        } else if (key == "tri") {
            const auto index = number(1);
            if (index && (*index < 0 || *index >= tris)) return outOfRange("triangle", *index, "triangles", tris);
            // Words 2 to 4 are the triangle's three corners.
            for (std::size_t c = 2; c < 5; ++c) {
                const auto corner = number(c);
                if (corner && (*corner < 0 || *corner >= verts)) return outOfRange("vertex", *corner, "vertices", verts);
            }
        } else if (key == "weight") {
            const auto index = number(1), joint = number(2);
            if (index && (*index < 0 || *index >= weights)) return outOfRange("weight", *index, "weights", weights);
            if (joint && joints && (*joint < 0 || *joint >= *joints)) return outOfRange("joint", *joint, "joints", *joints);
        } else if (key == "}") {
            // A brace closing the joints block is consumed in the inJoints branch, so any other
            // brace ends a mesh.
            if (std::string problem = endMesh(); !problem.empty()) return problem;
        }
    }
    // Checks the last mesh's ranges even when its closing brace is missing.
    return endMesh();
}

}  // namespace

// The extension is compared in lower case, so "MODEL.OFF" is checked too.
bool modelFormatHasPrecheck(std::string_view fileName) {
    const std::string extension = lowerExtension(fileName);
    return extension == "off" || extension == "ply" || extension == "md5mesh";
}

std::string modelHeaderProblem(std::string_view fileName, std::span<const std::uint8_t> bytes) {
    const std::string extension = lowerExtension(fileName);
    if (extension == "off") return offProblem(bytes);
    if (extension == "ply") return plyProblem(bytes);
    if (extension == "md5mesh") return md5MeshProblem(bytes);
    return {};
}

}  // namespace tavro

// bvmapc: compiles a map source into a version-38 map file.
#include "mapc.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Command-line front end of the map compiler. It turns the arguments into options and paths, reads
// the source text and takes it through ParseSource, Compile and WriteMap in that order, stopping
// at the first failure with a message on stderr and a nonzero exit status. The finished bytes go
// to one output file, or with --break-all to a directory that gets one file for each break kind.
// Two options, --list-breaks and --generate-bench, do their work during argument parsing and need
// no input map.
int Usage() {
    std::fprintf(stderr,
                 "usage: bvmapc [--allow-leak] [--quiet] [--threads N] [--minlight N] [--break KIND] -o OUT.bsp IN.map\n"
                 "       bvmapc [--allow-leak] --break-all DIR IN.map\n"
                 "       bvmapc --list-breaks\n"
                 "       bvmapc --generate-bench BRUSHES OUT.map\n");
    return 1;
}

// An empty file still counts as read: out becomes empty and the result is true. Only a failed open
// returns false.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// Writes through a temporary file so a failed run never leaves half a map.
bool WriteFile(const std::string& path, const void* data, size_t size) {
    const std::string tmp = path + ".tmp";
    {
        // The inner block closes the stream before the rename, so buffered data reaches the
        // temporary file first.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!f) return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    mapc::Options opt;
    std::string out, in, breakKind, breakAll;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not see it again. Returns false when the option is the last argument.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        if (a == "--allow-leak") {
            opt.allowLeak = true;
        } else if (a == "--verbose") {
            opt.verbose = true;
        } else if (a == "--threads" || a == "--minlight") {
            std::string v;
            if (!value(v)) return Usage();
            const int n = std::atoi(v.c_str());
            // Both ends are inclusive: --threads takes 0 to 64 and --minlight 0 to 255.
            if (n < 0 || n > (a == "--threads" ? 64 : 255)) return Usage();
            (a == "--threads" ? opt.threads : opt.minLight) = n;
        } else if (a == "--quiet") {
            opt.quiet = true;
        } else if (a == "--list-breaks") {
            for (const mapc::BreakKind& k : mapc::BreakKinds())
                std::printf("%s\t%s\t%s\t%s\n", k.name, k.outcome, *k.message ? k.message : "-", k.what);
            return 0;
        } else if (a == "--generate-bench") {
            std::string count, path;
            if (!value(count) || !value(path)) return Usage();
            const int n = std::atoi(count.c_str());
            // atoi gives 0 for text that is not a number, which the lower bound rejects.
            if (n < 1 || n > 8000) return Usage();
            const std::string text = mapc::GenerateBench(n);
            if (!WriteFile(path, text.data(), text.size())) {
                std::fprintf(stderr, "bvmapc: cannot write %s\n", path.c_str());
                return 1;
            }
            return 0;
        } else if (a == "-o") {
            if (!value(out)) return Usage();
        } else if (a == "--break") {
            if (!value(breakKind)) return Usage();
        } else if (a == "--break-all") {
            if (!value(breakAll)) return Usage();
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (in.empty()) {
            in = a;
        } else {
            return Usage();
        }
    }
    // Exactly one of -o and --break-all must be given: the two emptiness tests are equal both when
    // neither is set and when both are.
    if (in.empty() || (out.empty() == breakAll.empty())) return Usage();

    std::string text;
    if (!ReadFile(in, text)) {
        std::fprintf(stderr, "bvmapc: cannot read %s\n", in.c_str());
        return 1;
    }
    mapc::Source src;
    std::string err;
    if (!mapc::ParseSource(text, in, src, err)) {
        std::fprintf(stderr, "bvmapc: %s\n", err.c_str());
        return 1;
    }
    mapc::Compiled c;
    // Compile picks its own nonzero status, which becomes the exit code unchanged.
    const int rc = mapc::Compile(src, opt, c, err);
    if (rc) {
        std::fprintf(stderr, "bvmapc: %s: %s\n", in.c_str(), err.c_str());
        return rc;
    }
    for (const std::string& w : c.warnings) std::fprintf(stderr, "bvmapc: %s: warning: %s\n", in.c_str(), w.c_str());

    std::vector<uint8_t> bytes;
    if (!breakAll.empty()) {
        std::string list;
        for (const mapc::BreakKind& k : mapc::BreakKinds()) {
            // The kind names come from the table itself, so the result of WriteMap is not checked
            // here, unlike for a name typed after --break.
            mapc::WriteMap(c, k.name, bytes);
            const std::string path = breakAll + "/" + k.name + ".bsp";
            if (!WriteFile(path, bytes.data(), bytes.size())) {
                std::fprintf(stderr, "bvmapc: cannot write %s\n", path.c_str());
                return 1;
            }
            list += std::string(k.name) + "\t" + k.outcome + "\t" + (*k.message ? k.message : "-") + "\t" + k.what + "\n";
        }
        mapc::WriteMap(c, "", bytes);
        // kinds.txt comes last, after the maps it lists have been written; a failure on good.bsp
        // skips it.
        if (!WriteFile(breakAll + "/good.bsp", bytes.data(), bytes.size()) ||
            !WriteFile(breakAll + "/kinds.txt", list.data(), list.size())) {
            std::fprintf(stderr, "bvmapc: cannot write into %s\n", breakAll.c_str());
            return 1;
        }
        return 0;
    }
    if (!mapc::WriteMap(c, breakKind, bytes)) {
        std::fprintf(stderr, "bvmapc: unknown break kind '%s' (see --list-breaks)\n", breakKind.c_str());
        return 1;
    }
    if (!WriteFile(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "bvmapc: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!opt.quiet) {
        size_t leaves = 0;
        for (const mapc::Model& m : c.models) leaves += m.tree.leaves.size();
        std::printf("bvmapc: %s: %zu brushes, %zu planes, %zu leaves, %zu faces, %d clusters, %d areas, %d portals, %zu bytes\n",
                    out.c_str(), c.brushes.size(), c.planes.planes.size(), leaves, c.faces.size(), c.clusterCount, c.areaCount - 1,
                    c.portalCount, bytes.size());
    }
    return 0;
}

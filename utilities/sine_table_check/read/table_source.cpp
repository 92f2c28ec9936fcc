#include "sine_table_check/read/table_source.hpp"

#include "sine_table/cpu.hpp"
#include "sine_table/layout_options.hpp"
#include "sine_table/program.hpp"
#include "sine_table/source_kinds.hpp"
#include "sine_table/text.hpp"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace sine_table_check {

using sine_table::Format;
using sine_table::SourceKind;

namespace {

// The kind of the file: --kind's, numpy's magic, text (by its name's
// extension where that names a kind of text, else by what it holds), or
// bare bytes.
SourceKind kind_of(const Options& options, Table& table)
{
    if (options.kind) {
        return *options.kind;
    }
    const std::span<const unsigned char> first = table.first_bytes();
    if (is_npy(first.data(), first.size())) {
        return SourceKind::npy;
    }
    if (!looks_like_text(first.data(), first.size(), first.size() < (1 << 16))) {
        return SourceKind::binary;
    }
    // What the text holds decides; a name that says CSV, where it holds
    // rows that might be plain text.
    const SourceKind held = kind_of_text(first.data(), first.size());
    if (held == SourceKind::text && sine_table::kind_of_name(options.table) == SourceKind::csv) {
        return SourceKind::csv;
    }
    return held;
}

// Whether the options' format stores what a declared type holds: the same
// storage (q15 for int16_t), or 24-bit words kept in 32-bit ones.
bool stores(const Format& given, const Format& declared)
{
    const std::string_view storage = given.storage;
    return storage == declared.storage || (storage == "int24" && declared.storage == "int32") ||
           (storage == "uint24" && declared.storage == "uint32");
}

struct Refusal {
    std::string what;
};

// The layout that reads the source: the options', with the source's format
// where they give none, and its own scale and offset where they give none.
sine_table::Layout layout_for(const Options& options, const SourceTable& source)
{
    sine_table::Layout layout = options.layout;
    if (layout.header != 0) {
        throw Refusal{"--header: a table kept as source has no header"};
    }
    if (layout.big_endian && source.kind != SourceKind::npy) {
        throw Refusal{"--big-endian: a table kept as source holds numbers, which have no byte order"};
    }
    layout.big_endian = false;
    if (options.format_given) {
        if (source.declared && !stores(*layout.format, *source.format)) {
            throw Refusal{"--format=" + std::string(layout.format->spelling) + ": the table's entries are " +
                          source.type + ", which that format does not store (it is " +
                          std::string(source.format->spelling) + ")"};
        }
        return layout;
    }
    layout.format = source.format;
    if (layout.format->integer) {
        layout.scale = options.scale_given ? options.layout.scale : layout.format->scale;
        layout.offset = options.offset_given ? options.layout.offset : layout.format->offset;
    } else {
        if (options.scale_given || options.offset_given) {
            throw Refusal{std::string("--") + (options.scale_given ? "scale" : "offset") +
                          ": the table's entries are " + std::string(layout.format->spelling) +
                          ", which take no scale or offset"};
        }
        layout.scale = 1;
        layout.offset = 0;
    }
    return layout;
}

// The entries as bytes of the layout's format, little-endian: each value as
// the source stores it, converted where the format is not the source's own
// (a value it cannot hold noted).
std::vector<unsigned char> entry_bytes(const sine_table::Layout& layout, SourceTable& source)
{
    const Format& format = *layout.format;
    std::vector<unsigned char> bytes(source.count() * format.bytes);
    // Stored alike (q15 as int16_t), the values need no conversion.
    const bool own = source.declared && (&format == source.format || format.storage == source.format->storage);
    const bool straight_to_binary32 = !source.declared && &format == &sine_table::binary32_format;
    if (own) {
        // Stored as they are: a stretch of them a thread, where there are
        // many.
        constexpr std::size_t least_stretch = std::size_t{1} << 17;
        const std::size_t threads =
            std::max<std::size_t>(1, std::min<std::size_t>(sine_table::usable_cpus(), source.count() / least_stretch));
        auto encode = [&](std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) {
                const auto bits = format.encode(format, source.values[k]);
                sine_table::put_bits(bits.value_or(0), format, false, &bytes[k * format.bytes]);
            }
        };
        std::vector<std::thread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            helpers.emplace_back(encode, t * source.count() / threads, (t + 1) * source.count() / threads);
        }
        encode(0, source.count() / threads);
        for (std::thread& helper : helpers) {
            helper.join();
        }
        return bytes;
    }
    // Converted, each value the format cannot hold noted.
    for (std::size_t k = 0; k < source.count(); ++k) {
        const double value = straight_to_binary32 ? static_cast<double>(source.binary32[k]) : source.values[k];
        const double stored = sine_table::stored_in(format, value);
        const bool held =
            stored == value || (std::isnan(stored) && std::isnan(value)) || (!format.integer && std::isfinite(stored));
        if (!held) {
            if (source.not_held.size() < 8) {
                source.not_held.push_back({k, source.lines[k],
                                           sine_table::round_trip_digits(*sine_table::format_named("binary64"), value),
                                           stored, std::isfinite(value) && value == std::trunc(value)});
            }
            ++source.not_held_count;
        }
        const auto bits = format.encode(format, stored);
        sine_table::put_bits(bits.value_or(0), format, false, &bytes[k * format.bytes]);
    }
    return bytes;
}

} // namespace

std::string source_error_text(const SourceError& error)
{
    if (error.line == 0) {
        return error.what;
    }
    return "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " + error.what;
}

Options read_table_kind(const Options& options, Table& table, void (*on_error)(const std::string&))
{
    const SourceKind kind = kind_of(options, table);
    if (kind == SourceKind::binary) {
        return options;
    }
    auto refuse = [&](std::string what) {
        // What the message quotes of the file shows its control characters
        // escaped, so that it stays one line.
        for (std::size_t at = 0; at < what.size(); ++at) {
            if (static_cast<unsigned char>(what[at]) < 0x20) {
                const std::string shown = sine_table::escaped(what.substr(at, 1));
                what.replace(at, 1, shown);
                at += shown.size() - 1;
            }
        }
        if (on_error != nullptr) {
            on_error(what);
            return options;
        }
        sine_table::fail(status_trouble, table.name(), what.c_str());
    };
    try {
        SourceChoice choice{options.array, options.column};
        SourceTable source = read_source(table.stream(), kind, choice, table.mapped_text());
        Options read = options;
        read.layout = layout_for(options, source);
        std::vector<unsigned char> bytes = entry_bytes(read.layout, source);
        table.hold_source(std::move(source), std::move(bytes));
        read.source = table.source();
        return read;
    } catch (const SourceError& error) {
        return refuse(source_error_text(error) + " (read as " + std::string(sine_table::kind_words(kind)) + ")");
    } catch (const Refusal& refusal) {
        return refuse(refusal.what);
    }
}

} // namespace sine_table_check

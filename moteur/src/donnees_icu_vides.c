/* ICU's common data, empty: linked in place of ICU's data library (libicudata, about 30 MB).
 *
 * libicuuc looks every data item up by name in a "common data" block whose address is the
 * symbol U_ICUDATA_ENTRY_POINT (icudt72_dat with ICU 72, icudt76_dat with ICU 76: the name
 * comes from the headers of the ICU we build with). The block starts with ICU's standard
 * data header (udata.h: 16-bit header size, the two magic bytes 0xda 0x27, then a UDataInfo),
 * padded to the header size, and goes on with a table of contents. Ours says "CmnD" format 1
 * (a table of offsets, so the block holds no pointer and needs no relocation) and lists no
 * item: every lookup answers "not found", and a call that needs data fails with
 * U_MISSING_RESOURCE_ERROR (or a file error when it then looks for a data file on disk)
 * instead of reading anything.
 *
 * The calls the programs make need no item of it: normalisation (NFC, NFD), combining
 * classes, character properties and root case mapping are built into libicuuc.
 *
 * Hidden: the symbol serves the static libicuuc linked into the same program only, never
 * the shared ICU that Qt loads beside it (whose data library has the same symbol name when
 * both are the same ICU version). */
#include <stddef.h>
#include <unicode/udata.h>
#include <unicode/utypes.h>

struct DonneesIcuVides {
    uint16_t taille_entete; /* bytes before the table of contents */
    uint8_t magie1;
    uint8_t magie2;
    UDataInfo info;
    uint8_t bourrage[8];     /* to the 32 bytes of the header, as ICU's own files */
    uint32_t nombre_entrees; /* the table of contents: its count, and no entry */
};

__attribute__((visibility("hidden"), aligned(16))) const struct DonneesIcuVides
    U_ICUDATA_ENTRY_POINT = {
        .taille_entete = 32,
        .magie1 = 0xda,
        .magie2 = 0x27,
        .info =
            {
                .size = sizeof(UDataInfo),
                .reservedWord = 0,
                .isBigEndian = U_IS_BIG_ENDIAN,
                .charsetFamily = U_CHARSET_FAMILY,
                .sizeofUChar = sizeof(UChar),
                .reservedByte = 0,
                .dataFormat = {0x43, 0x6d, 0x6e, 0x44}, /* "CmnD" */
                .formatVersion = {1, 0, 0, 0},
                .dataVersion = {0, 0, 0, 0},
            },
        .bourrage = {0},
        .nombre_entrees = 0,
};

/* The header size is what ICU adds to the block's address to find the table of contents. */
_Static_assert(offsetof(struct DonneesIcuVides, nombre_entrees) == 32,
               "the table of contents follows a 32-byte header");

/*
 * Holds the reverb's built-in presets as constant data compiled into the program, so using one
 * needs no file on disk. Three tables run in parallel: one index picks a preset's file name, its
 * label and its XML text, so an entry added, removed or moved in one table must be changed in the
 * other two as well. The header has to be included here, since its extern declarations give these
 * const arrays external linkage.
 */
#include "Effects/ReverbPresets.h"

namespace ReverbPresets
{
    // The array length comes from count, so a sixth name without raising count fails to compile,
    // while a missing one leaves a null pointer at the end.
    const char* const fileNames[count] =
    {
        "01 Reverb - Slapback.xml",
        "02 Reverb - Small.xml",
        "03 Reverb - Medium.xml",
        "04 Reverb - Large.xml",
        "05 Reverb - Fucking Large.xml",
    };

    // Labels are worded separately from the file names, as the fifth pair shows, so match presets
    // by index and not by text.
    const char* const labels[count] =
    {
        "1 (Slapback)",
        "2 (Small)",
        "3 (Medium)",
        "4 (Large)",
        "5 (Huge)",
    };

    // Adjacent literals join into one string, and only the comma after a closing savedParams tag
    // separates two presets; dropping it would merge them and leave the last pointer null. Values
    // are single-precision numbers written out in full, so 0.07999999821186066 is 0.08 as a float.
    // Damping takes either sign, from -0.48 to 0.28. The last preset has the highest decay, 0.98,
    // though its size of 0.35 is half that of the fourth.
    const char* const texts[count] =
    {
        // 01 Reverb - Slapback.xml
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<savedParams>\n"
        "  <PARAM id=\"ReverbPredelay\" value=\"0.07999999821186066\"/>\n"
        "  <PARAM id=\"ReverbSize\" value=\"0.0\"/>\n"
        "  <PARAM id=\"ReverbDecay\" value=\"0.429999977350235\"/>\n"
        "  <PARAM id=\"ReverbModFreq\" value=\"1.919999957084656\"/>\n"
        "  <PARAM id=\"ReverbModDepth\" value=\"0.3499999940395355\"/>\n"
        "  <PARAM id=\"ReverbDamping\" value=\"0.2799999713897705\"/>\n"
        "  <PARAM id=\"ReverbMix\" value=\"0.5\"/>\n"
        "</savedParams>\n",

        // 02 Reverb - Small.xml
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<savedParams>\n"
        "  <PARAM id=\"ReverbPredelay\" value=\"0.0\"/>\n"
        "  <PARAM id=\"ReverbSize\" value=\"0.199999988079071\"/>\n"
        "  <PARAM id=\"ReverbDecay\" value=\"0.3599999845027924\"/>\n"
        "  <PARAM id=\"ReverbModFreq\" value=\"0.7099999785423279\"/>\n"
        "  <PARAM id=\"ReverbModDepth\" value=\"0.2800000011920929\"/>\n"
        "  <PARAM id=\"ReverbDamping\" value=\"-0.2800000309944153\"/>\n"
        "  <PARAM id=\"ReverbMix\" value=\"0.5\"/>\n"
        "</savedParams>\n",

        // 03 Reverb - Medium.xml
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<savedParams>\n"
        "  <PARAM id=\"ReverbPredelay\" value=\"0.07999999821186066\"/>\n"
        "  <PARAM id=\"ReverbSize\" value=\"0.6100000143051147\"/>\n"
        "  <PARAM id=\"ReverbDecay\" value=\"0.449999988079071\"/>\n"
        "  <PARAM id=\"ReverbModFreq\" value=\"1.409999966621399\"/>\n"
        "  <PARAM id=\"ReverbModDepth\" value=\"0.25\"/>\n"
        "  <PARAM id=\"ReverbDamping\" value=\"-0.4800000190734863\"/>\n"
        "  <PARAM id=\"ReverbMix\" value=\"0.4899999797344208\"/>\n"
        "</savedParams>\n",

        // 04 Reverb - Large.xml
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<savedParams>\n"
        "  <PARAM id=\"ReverbPredelay\" value=\"0.09999999403953552\"/>\n"
        "  <PARAM id=\"ReverbSize\" value=\"0.699999988079071\"/>\n"
        "  <PARAM id=\"ReverbDecay\" value=\"0.5899999737739563\"/>\n"
        "  <PARAM id=\"ReverbModFreq\" value=\"1.079999923706055\"/>\n"
        "  <PARAM id=\"ReverbModDepth\" value=\"0.2800000011920929\"/>\n"
        "  <PARAM id=\"ReverbDamping\" value=\"0.2099999189376831\"/>\n"
        "  <PARAM id=\"ReverbMix\" value=\"0.4799999892711639\"/>\n"
        "</savedParams>\n",

        // 05 Reverb - Fucking Large.xml
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<savedParams>\n"
        "  <PARAM id=\"ReverbPredelay\" value=\"0.01999999955296516\"/>\n"
        "  <PARAM id=\"ReverbSize\" value=\"0.3499999940395355\"/>\n"
        "  <PARAM id=\"ReverbDecay\" value=\"0.9799999594688416\"/>\n"
        "  <PARAM id=\"ReverbModFreq\" value=\"2.43999981880188\"/>\n"
        "  <PARAM id=\"ReverbModDepth\" value=\"0.1499999910593033\"/>\n"
        "  <PARAM id=\"ReverbDamping\" value=\"-0.2100000381469727\"/>\n"
        "  <PARAM id=\"ReverbMix\" value=\"0.5099999904632568\"/>\n"
        "</savedParams>\n",
    };
}

# Read by ctest (through long-tests.cmake in the build folder, which names the build
# in long_tests_build): the longest tests of each kind of build folder and their
# usual seconds on 8 cores. A parameterised test's name carries googletest's
# comment on its parameter.
set(debug_tests
    "FilterResponseThroughThePlugin.EveryTypeHasItsShapeAtTheTableCorner|97"
    "GuiTests.TableEditorWindowTest|89"
    "SynthRender.ANoteSoundsAtItsPitchThroughTheProcessor|65"
    "HostedEditor.Browser.SearchLoadSaveFavouriteExportDeleteAndImport|54"
    "GuiTests.BrowserFlowsTest|51"
    "GuiTests.TablePageTest|43"
    "HostedEditor.Jalv.FitsHearsAndTypes|40"
    "GuiTests.WavetablePageTest|38"
    "HostedEditor.EditorsOpenAndCloseWhileTheHostAutomates.LV2|36"
    "IdlePath.TheSameRenderUntilTheTailIsBelowTheThresholdAndTheNextNoteAlike|35"
    "HostedEditor.EditorsOpenAndCloseWhileTheHostAutomates.VST3|35"
    "VoicePitch.EveryNoteFrom24To108WithinOneCent|33"
    "HostedTableEditor.AStampedSquareIsHeardSavedAndLoadedBack|32"
    "ArtworkGenerator.TwoRunsMakeTheSameArchive|32"
    "FilterResponse.ResonancePeaksAtTheTableFrequency|30")

# Under AddressSanitizer and UndefinedBehaviorSanitizer.
set(sanitized_tests
    "IdlePath.TheSameRenderUntilTheTailIsBelowTheThresholdAndTheNextNoteAlike|245"
    "RepeatableRender.EverySettingRendersTheSameAfterPrepareAndAfterOtherMusic|219"
    "KernelForms.EveryFormRendersTheInstrumentBitForBit|179"
    "StateChunk.RefusedChunksLeaveTheInstanceUntouched|172"
    "StateChunk.MutatedChunksNeverTripTheReader|167"
    "RepeatableRender.TwoInstancesSideBySideEachPlayAsAlone|101"
    "Formats/HostedState.AFreshInstanceRestoredFromTheChunkRendersTheSameAudio/LV2  # GetParam() = LV2|99"
    "RenderToolPatch.LoadsAFactoryPatchAndRefusesWhatIsNoPatch|69"
    "RealValueHosting.SettingsByTextAndByRealValueShowAndPlayAlikeInBothFormats|61"
    "FactoryBank.Library|54"
    "DualFilter.HardNoiseAtFullResonanceStaysBounded|47"
    "RealValueHosting.AnLv2SessionSavedWithRealValuesRestoresTheSameSound|47"
    "VoiceBlocks.TheSameInputGivesTheSameMixWhateverTheBlockSizes|47"
    "Formats/HostedPatch.ProgramChangesLoadInitThenTheSavedPatchWhichRendersAsBeforeSaving/LV2  # GetParam() = LV2|35")

foreach(entry IN LISTS ${long_tests_build}_tests)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 seconds)
    set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
